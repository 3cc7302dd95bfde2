#include "afx/Document.h"
#include "afx/FileReplacement.h"

#include "afx/WinApp.h"
#include "win32/codepage.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

IMPLEMENT_DYNAMIC(CDocument, CObject)

namespace {

// The outermost file this thread has open for writing. Files written while it is open (a map's layer
// files, written by the map's record) join its save and are published with it, as one change.
class CTempTargetFile;
thread_local CTempTargetFile* t_pSaving = nullptr;

// A file written beside its target under a temporary name; the target is replaced only on commit.
class CTempTargetFile : public CFile {
public:
    // A file dropped without ReleaseFile (its caller's bug) ends its save all the same.
    ~CTempTargetFile() override {
        if (t_pSaving == this) t_pSaving = nullptr;
    }
    CString m_strTarget;
    CString m_strTemp;
    CFileReplacement m_replacement;
    // The save this file joined (written while that one was open), or NULL for a save of its own.
    CTempTargetFile* m_pOuter = nullptr;
    CString GetFilePath() const override { return m_strTarget; }
    CString GetFileName() const override { return afx::PathFileName(m_strTarget); }
    CString GetFileTitle() const override { return afx::PathFileTitle(m_strTarget); }

    // Opens the temporary the save made for this file (CFileReplacement::Add) for reading and writing.
    // Nothing is created and no link followed: the name is this save's own empty file.
    BOOL OpenTemporary(CFileException* pError) {
        m_fd = ::open(win32::GbkPathToNative(m_strTemp.str()).c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (m_fd < 0) {
            const int err = errno;
            if (pError) *pError = CFileException(CFileException::OsErrorToException(err), err, m_strTarget);
            return FALSE;
        }
        m_strFileName = m_strTarget;
        return TRUE;
    }
};

}  // namespace

CDocument::~CDocument() = default;

CFile* CDocument::GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    bool writing = (nOpenFlags & (CFile::modeCreate | CFile::modeWrite | CFile::modeReadWrite)) != 0;
    if (!writing) {
        // A save of several files that a killed process left between its renames is finished first, so
        // that the file is read as one save with the others.
        CFileReplacement::Recover(lpszFileName);
        CFile* f = new CFile;
        if (!f->Open(lpszFileName, nOpenFlags, pError)) {
            delete f;
            return nullptr;
        }
        return f;
    }

    auto* f = new CTempTargetFile;
    f->m_strTarget = lpszFileName;
    f->m_pOuter = t_pSaving;
    CFileReplacement& save = f->m_pOuter ? f->m_pOuter->m_replacement : f->m_replacement;
    CString tempName;
    if (!save.Add(f->m_strTarget, tempName, pError)) {
        delete f;
        return nullptr;
    }
    f->m_strTemp = tempName;
    // Write failures name the file the user knows, not its temporary.
    if (!f->OpenTemporary(pError)) {
        save.Drop(tempName);
        delete f;
        return nullptr;
    }
    if (!f->m_pOuter) t_pSaving = f;
    if (nOpenFlags & CFile::modeNoTruncate) {
        // Start from the target's present content.
        CFile old;
        if (old.Open(lpszFileName, CFile::modeRead)) {
            char buf[65536];
            UINT n;
            while ((n = old.Read(buf, sizeof buf)) > 0) f->Write(buf, n);
            f->SeekToBegin();
        }
    }
    return f;
}

void CDocument::ReleaseFile(CFile* pFile, BOOL bAbort) {
    if (!pFile) return;
    auto* temp = dynamic_cast<CTempTargetFile*>(pFile);
    if (!temp) {
        if (bAbort) pFile->Abort();
        else {
            try {
                pFile->Close();
            } catch (...) {
                delete pFile;
                throw;
            }
        }
        delete pFile;
        return;
    }
    if (t_pSaving == temp) t_pSaving = nullptr;
    if (temp->m_pOuter) {
        // Part of an outer save: written out now, published (or dropped) with it.
        CFileReplacement& outer = temp->m_pOuter->m_replacement;
        if (bAbort) {
            temp->Abort();
            outer.Drop(temp->m_strTemp);
            delete temp;
            return;
        }
        try {
            temp->Close();
        } catch (...) {
            outer.Drop(temp->m_strTemp);
            delete temp;
            throw;
        }
        delete temp;
        return;
    }
    if (bAbort) {
        temp->Abort();
        delete temp;  // drops the temporary file (and those of the files that joined its save)
        return;
    }
    try {
        temp->Close();
    } catch (...) {
        delete temp;
        throw;
    }
    CFileException e;
    const BOOL committed = temp->m_replacement.Commit(&e);
    delete temp;
    if (!committed) throw e;
}

void CDocument::RemoveWhenSaved(LPCTSTR lpszPathName) {
    if (t_pSaving) t_pSaving->m_replacement.RemoveWhenCommitted(lpszPathName);
    else ::unlink(win32::GbkPathToNative(CString(lpszPathName).str()).c_str());
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) {
    CString text;
    if (e) text = e->GetErrorText();
    if (text.IsEmpty()) {
        text = bSaving ? "保存文档失败。" : "打开文档失败。";
        if (lpszPathName && *lpszPathName) text = CString(lpszPathName) + ": " + text;
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION, nIDPDefault);
}
