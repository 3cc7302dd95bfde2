#include "afx/Document.h"
#include "afx/FileReplacement.h"
#include "afx/FolderLock.h"

#include "afx/WinApp.h"
#include "win32/codepage.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <mutex>
#include <vector>

IMPLEMENT_DYNAMIC(CDocument, CObject)

namespace {

// A file written beside its target under a temporary name; the target is replaced only on commit.
class CTempTargetFile : public CFile {
public:
    CString m_strTarget;
    CString m_strTemp;
    CFileReplacement m_replacement;
    // The save this file joined (the outermost file of it: CDocument::JoinSave), or NULL for a save of
    // its own.
    CTempTargetFile* m_pOuter = nullptr;
    // The file that publishes the save this file is part of.
    CTempTargetFile* Outermost() { return m_pOuter ? m_pOuter : this; }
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

    // Set for a file written from its start, front to back (not a patch, not a copy of the target).
    bool m_bStream = false;

    // A large file streams through a window of the page cache: each 8 MB written is handed to the disk
    // at once, and the 8 MB two chunks before it, written by then, is let go of the cache. However large
    // the file, the save holds some 24 MB of its pages instead of all of them; a save of hundreds of MB
    // then writes into memory the kernel has just freed instead of claiming fresh memory for every byte
    // (on a virtual machine, the host's first touch of fresh memory took as long as writing into it).
    // The commit still syncs the file: this only starts the disk's work early. Files under 16 MB never
    // reach the first chunk's wait.
    void Write(const void* lpBuf, UINT nCount) override {
        CFile::Write(lpBuf, nCount);
        if (m_bStream) Stream();
    }

private:
    static constexpr off_t kChunk = off_t(8) << 20;
    off_t m_started = 0;  // chunks [0, m_started) have been handed to the disk
    off_t m_dropped = 0;  // chunks [0, m_dropped) have been written and let go of the cache

    void Stream() {
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end < 0 || end < m_started * kChunk) {
            m_bStream = false;  // not front to back after all: left to the commit's sync alone
            return;
        }
        for (; (m_started + 1) * kChunk <= end; ++m_started) {
            if (::sync_file_range(m_fd, m_started * kChunk, kChunk, SYNC_FILE_RANGE_WRITE) != 0) return Stop();
            if (m_started < 2) continue;
            const off_t done = m_dropped * kChunk;
            if (::sync_file_range(m_fd, done, kChunk,
                                  SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER) != 0)
                return Stop();
            ::posix_fadvise(m_fd, done, kChunk, POSIX_FADV_DONTNEED);
            ++m_dropped;
        }
    }

    // A file system that cannot start or wait for its writes says so (EINVAL, ESPIPE, ENOSYS): the file
    // is left to the commit's sync. Any other failure is a failed write: the wait has taken the error
    // the commit's sync would otherwise have reported, so it is reported here, as the write's.
    void Stop() {
        const int err = errno;
        m_bStream = false;
        if (err == EINVAL || err == ESPIPE || err == ENOSYS || err == EOPNOTSUPP) return;
        AfxThrowFileException(CFileException::OsErrorToException(err), err, m_strFileName);
    }
};

// The files one load has open on this thread: from the first file opened for reading until the last of
// those still open is released (a map's file and the layer files its record opens while it is open).
struct Load {
    int open = 0;
    std::chrono::steady_clock::time_point deadline;  // of the load's one wait for commits to end
    struct Opened {
        CString path;
        dev_t dev;
        ino_t ino;
    };
    std::vector<Opened> files;
};
thread_local Load t_load;

// What a load says of a file that was saved again by another program while the load read it.
const char* const kSavedWhileRead = "读取期间已被另一程序保存, 读到的文件不属于同一次保存, 请重新打开。";

// A file opened for reading under its folder's shared commit lock (CFolderLock), held until the file is
// released, so that no save of several files is published in the folder while it is read. It may read
// the committed new file of a save still being published (CFileReplacement::PathToRead), under the name
// of the file it stands for. It belongs to this thread's load while it is open.
class CReadFile : public CFile {
public:
    CReadFile() {
        if (t_load.open++ == 0) {
            t_load.files.clear();
            t_load.deadline = std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(CFolderLock::GetWait(CFolderLock::kRead));
        }
    }
    ~CReadFile() override {
        if (--t_load.open == 0) t_load.files.clear();
    }
    CFolderLock m_lock;
    CString m_strShown;
    CString GetFilePath() const override { return m_strShown; }
    CString GetFileName() const override { return afx::PathFileName(m_strShown); }
    CString GetFileTitle() const override { return afx::PathFileTitle(m_strShown); }
};

// The file a reader would open for path now, as the file system knows it; false when none.
bool FileToRead(const CString& path, struct stat& st) {
    return ::stat(win32::GbkPathToNative(CFileReplacement::PathToRead(path).str()).c_str(), &st) == 0;
}

// Files whose ReleaseFile(f, FALSE) threw, each with the document that released it. As the class
// library's own ReleaseFile, a throwing release leaves the object for the handler's ReleaseFile(f, TRUE)
// to free; one nobody releases again is freed with its document.
struct FailedRelease {
    const CDocument* pDoc;
    CFile* pFile;
};
std::mutex g_failedMutex;
std::vector<FailedRelease> g_failed;

void KeepFailedRelease(const CDocument* pDoc, CFile* pFile) {
    std::lock_guard<std::mutex> lock(g_failedMutex);
    g_failed.push_back({pDoc, pFile});
}

// True (and forgotten) when pFile is a file whose release threw.
bool TakeFailedRelease(CFile* pFile) {
    std::lock_guard<std::mutex> lock(g_failedMutex);
    auto it = std::find_if(g_failed.begin(), g_failed.end(), [&](const FailedRelease& f) { return f.pFile == pFile; });
    if (it == g_failed.end()) return false;
    g_failed.erase(it);
    return true;
}

}  // namespace

CDocument::~CDocument() {
    std::vector<CFile*> left;
    {
        std::lock_guard<std::mutex> lock(g_failedMutex);
        for (auto it = g_failed.begin(); it != g_failed.end();) {
            if (it->pDoc == this) {
                left.push_back(it->pFile);
                it = g_failed.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (CFile* f : left) {
        f->Abort();
        delete f;
    }
}

CFile* CDocument::GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError) {
    bool writing = (nOpenFlags & (CFile::modeCreate | CFile::modeWrite | CFile::modeReadWrite)) != 0;
    if (!writing) {
        auto* f = new CReadFile;
        // A save of several files publishing in the folder ends first, and none starts before this file
        // is released. The load waits once, for all its files: a saver stopped inside its commit (a
        // debugger, a suspended machine, a hung share) holds it up that long at most, and its files are
        // then read as the last committed save (PathToRead). A save whose commit record is made is read
        // so at once: the load waits for nothing of it. A saver before its record holds no lock a load
        // takes. Where no lock is kept, none is waited for.
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(t_load.deadline -
                                                                                std::chrono::steady_clock::now());
        const bool committed = CFileReplacement::CommitPending(lpszFileName);
        f->m_lock.Acquire(lpszFileName, CFolderLock::kRead,
                          committed || left.count() <= 0 ? 0 : static_cast<int>(left.count()));
        // A save of several files that a killed process left between its renames is finished first, so
        // that the file is read as one save with the others.
        CFileReplacement::Recover(lpszFileName);
        f->m_strShown = lpszFileName;
        CString toRead = CFileReplacement::PathToRead(lpszFileName);
        CFileException openError;
        bool opened = f->Open(toRead, nOpenFlags, &openError) != FALSE;
        // A committed file read under its temporary name may be renamed into place between the look and
        // the open (its saver goes on): it is then at its own name.
        for (int again = 0; !opened && again < 8 && toRead != lpszFileName &&
                            openError.m_cause == CFileException::fileNotFound;
             ++again) {
            toRead = CFileReplacement::PathToRead(lpszFileName);
            opened = f->Open(toRead, nOpenFlags, &openError) != FALSE;
        }
        if (!opened) {
            if (pError) {
                *pError = openError;
                pError->m_strFileName = lpszFileName;
            }
            delete f;
            return nullptr;
        }
        // The load's earlier files must still be the ones a reader would open: one that changed since
        // was published again (by a saver the locks did not keep out: it waited past the load's wait, or
        // the folder keeps no locks), and this file may be of the new save while that one was of the
        // previous. This file was opened before the look, so all were one save at that moment.
        struct stat st;
        if (::fstat(f->GetDescriptor(), &st) == 0) {
            for (const Load::Opened& o : t_load.files) {
                struct stat now;
                if (FileToRead(o.path, now) && now.st_dev == o.dev && now.st_ino == o.ino) continue;
                if (pError) {
                    *pError = CFileException(CFileException::sharingViolation, EBUSY, o.path);
                    pError->m_strReason = kSavedWhileRead;
                }
                delete f;
                return nullptr;
            }
            t_load.files.push_back({lpszFileName, st.st_dev, st.st_ino});
        }
        return f;
    }

    return OpenForSave(lpszFileName, nOpenFlags, false, pError);
}

CFile* CDocument::GetPatchFile(LPCTSTR lpszFileName, CFileException* pError, std::function<bool(int fd)> guard) {
    return OpenForSave(lpszFileName, CFile::modeCreate | CFile::modeReadWrite, true, pError, std::move(guard));
}

CFile* CDocument::OpenForSave(LPCTSTR lpszFileName, UINT nOpenFlags, bool patch, CFileException* pError,
                              std::function<bool(int fd)> guard) {
    auto* f = new CTempTargetFile;
    f->m_strTarget = lpszFileName;
    f->m_pOuter = m_pJoin ? static_cast<CTempTargetFile*>(m_pJoin)->Outermost() : nullptr;
    CFileReplacement& save = f->m_pOuter ? f->m_pOuter->m_replacement : f->m_replacement;
    CString tempName;
    if (!(patch ? save.AddPatch(f->m_strTarget, tempName, pError, std::move(guard))
                : save.Add(f->m_strTarget, tempName, pError))) {
        delete f;
        return nullptr;
    }
    f->m_strTemp = tempName;
    f->m_bStream = !patch && !(nOpenFlags & CFile::modeNoTruncate);
    // Write failures name the file the user knows, not its temporary.
    if (!f->OpenTemporary(pError)) {
        save.Drop(tempName);
        delete f;
        return nullptr;
    }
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
    if (TakeFailedRelease(pFile)) {
        // Its release threw: everything but freeing it is done.
        pFile->Abort();
        delete pFile;
        return;
    }
    auto* temp = dynamic_cast<CTempTargetFile*>(pFile);
    if (!temp) {
        if (bAbort) pFile->Abort();
        else {
            try {
                pFile->Close();
            } catch (...) {
                KeepFailedRelease(this, pFile);
                throw;
            }
        }
        delete pFile;
        return;
    }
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
            temp->m_pOuter = nullptr;
            KeepFailedRelease(this, temp);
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
    // A failure throws before the file is freed, as the class library's own ReleaseFile does, so that
    // the usual handler's ReleaseFile(pFile, TRUE) frees it (once). The save is over by then: its
    // temporaries are dropped at once.
    try {
        temp->Close();
    } catch (...) {
        temp->m_replacement.Abort();
        KeepFailedRelease(this, temp);
        throw;
    }
    CFileException e;
    if (!temp->m_replacement.Commit(&e)) {
        temp->m_replacement.Abort();
        KeepFailedRelease(this, temp);
        throw e;
    }
    delete temp;
}


void CDocument::JoinSave(CFile* pSaveFile) { m_pJoin = dynamic_cast<CTempTargetFile*>(pSaveFile); }

BOOL CDocument::IsSaveFile(const CFile* pFile) { return dynamic_cast<const CTempTargetFile*>(pFile) ? TRUE : FALSE; }

void CDocument::WhenSaved(CFile* pSaveFile, std::function<void(BOOL)> fn) {
    if (!fn) return;
    auto* save = dynamic_cast<CTempTargetFile*>(pSaveFile);
    if (!save) {
        fn(FALSE);
        return;
    }
    save->Outermost()->m_replacement.WhenDone([fn](bool committed) { fn(committed ? TRUE : FALSE); });
}

void CDocument::ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault) {
    CString text;
    if (e) text = e->GetErrorText();
    if (text.IsEmpty()) {
        // No text: the cause was said before (a refusal throws CUserException after its message). What
        // is left to say is where the user stands and what to do next.
        text = bSaving ? "保存文档失败, 修改仍保留在本程序中: 请按前面的提示处理后再保存, 或另存为其他文件。"
                       : "打开文档失败。";
        if (lpszPathName && *lpszPathName) text = CString(lpszPathName) + ": " + text;
    }
    AfxMessageBox(text, MB_ICONEXCLAMATION, nIDPDefault);
}
