// CDocument as the file opener the library uses around its archives.
//
// GetFile opens a file for reading, or for writing through a temporary file in the same folder;
// ReleaseFile with bAbort FALSE puts the temporary file in the place of the target (one rename), with
// bAbort TRUE deletes it. A save that fails halfway therefore leaves the previous file as it was.
//
// One save of several files. A file opened for writing by a document told to join a save (JoinSave,
// naming a file of that save still open) joins it: its ReleaseFile writes it out but publishes nothing;
// the outer file's ReleaseFile publishes every joined file with its own, as one change under a commit
// journal (CFileReplacement), or, aborted, drops them all. Any other file opened for writing is a save
// of its own, whatever else is open on any thread. This is how a map's document and the layer files its
// record writes change together: the map's record joins them to the save of the file its archive writes
// through. Release a joined file before the file it joined. GetFile for reading first finishes a save of
// several files that a killed process left between its renames (CFileReplacement::Recover), so every
// file of such a save is read as one.
//
// One load. Files opened for reading on one thread while another file opened so is still open (a map's
// layer files, opened while its record is read) are one load. A load waits for a save being published
// in its folders once, for all its files, at most the read wait of CFolderLock (2 s), then reads the
// last committed save; a file whose save's commit record is made is read as that save at once, without
// a wait. A file of the load whose opening finds an earlier file of the load changed
// (published again by a save the locks could not keep out) is not opened: sharingViolation, naming the
// file that changed, with a reason that asks for the file to be opened again.
#pragma once

#include "afx/File.h"
#include "afx/Object.h"

#include <functional>

class CDocument : public CObject {
    DECLARE_DYNAMIC(CDocument)
public:
    CDocument() = default;
    ~CDocument() override;

    // A new open file (owned by the document until ReleaseFile), or NULL with the cause in *pError.
    // Flags with modeCreate, modeWrite or modeReadWrite write through a temporary file that the save
    // creates exclusively beside the target (CFileReplacement::Add: never through a link found in the
    // folder); a target without write permission for anyone is refused (accessDenied).
    virtual CFile* GetFile(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError);
    // A new file for writing a patch of the existing file lpszFileName (afx/FilePatch.h), owned by the
    // document until ReleaseFile: as GetFile for writing, but the save applies the patch to the file at
    // its commit instead of replacing the file (CFileReplacement::AddPatch). NULL with the cause in
    // *pError, fileNotFound when there is no such file. guard: as CFileReplacement::AddPatch's, asked under
    // the file's lock before the commit point whether it is still the file the patch was made against.
    CFile* GetPatchFile(LPCTSTR lpszFileName, CFileException* pError,
                        std::function<bool(int fd)> guard = nullptr);
    // Closes and deletes the file. For a written file: bAbort FALSE commits it to its target (a joined
    // file is committed with the file it joined), TRUE discards it.
    // bAbort FALSE throws CFileException when closing or committing fails, and then, as the class
    // library's own ReleaseFile, before the file is deleted. The save is over by then: the targets hold
    // what CFileReplacement::Commit says a failed commit leaves (the previous files when it failed
    // before its first rename, or a journal that the next load finishes), its other temporaries are
    // deleted, and pFile is closed, waiting for the handler's ReleaseFile(pFile, TRUE), which deletes
    // it. A file that is never released again is deleted with this document.
    virtual void ReleaseFile(CFile* pFile, BOOL bAbort);


    // The files this document opens for writing from now on join the save pSaveFile is part of (see
    // above), pSaveFile being a file GetFile or GetPatchFile opened for writing, through any document, and
    // not yet released; it must stay unreleased until they are released. NULL, or any other file: each
    // file this document opens for writing is a save of its own, as before any call.
    void JoinSave(CFile* pSaveFile);
    // Calls fn once the save pSaveFile is part of (a file opened for writing, not yet released) is over:
    // TRUE when it was published, FALSE when it failed or was aborted. For NULL or any other file, fn is
    // called at once with FALSE.
    static void WhenSaved(CFile* pSaveFile, std::function<void(BOOL)> fn);
    // Whether pFile is a file GetFile or GetPatchFile opened for writing and not yet released: its target
    // still holds what was there before this save (the save's temporary is published at its commit), and
    // the folder's save lock is held, so that no other program's save can change the target meanwhile.
    static BOOL IsSaveFile(const CFile* pFile);

    // Shows the load or save failure box for the exception (or for nIDPDefault when the exception
    // says nothing more precise). The text names the file and the cause; an exception without a text
    // of its own (CUserException: the cause was said before it was thrown) gives "<file>: 打开文档失败。"
    // or, for a save, "<file>: 保存文档失败, 修改仍保留在本程序中: 请按前面的提示处理后再保存, 或另存为
    // 其他文件。".
    virtual void ReportSaveLoadException(LPCTSTR lpszPathName, CException* e, BOOL bSaving, UINT nIDPDefault);

    const CString& GetPathName() const { return m_strPathName; }
    virtual void SetPathName(LPCTSTR lpszPathName, BOOL bAddToMRU = TRUE) { (void)bAddToMRU; m_strPathName = lpszPathName; }
    const CString& GetTitle() const { return m_strTitle; }
    virtual void SetTitle(LPCTSTR lpszTitle) { m_strTitle = lpszTitle; }
    BOOL IsModified() const { return m_bModified; }
    void SetModifiedFlag(BOOL bModified = TRUE) { m_bModified = bModified; }

private:
    CFile* OpenForSave(LPCTSTR lpszFileName, UINT nOpenFlags, bool patch, CFileException* pError,
                       std::function<bool(int fd)> guard = nullptr);
    CString m_strPathName;
    CString m_strTitle;
    BOOL m_bModified = FALSE;
    CFile* m_pJoin = nullptr;  // the save its files join (JoinSave), NULL for saves of their own
};

#define AFX_IDP_INVALID_FILENAME 0xF100
#define AFX_IDP_FAILED_TO_OPEN_DOC 0xF101
#define AFX_IDP_FAILED_TO_SAVE_DOC 0xF102
