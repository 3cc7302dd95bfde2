// Locks that keep the saves and loads of one folder apart, between processes.
//
// Each folder that holds files of a save has one lock file, ".corvane.lock", made by the first save and
// left in place (it holds no data, and no cleaner takes it for a leftover); a reader never makes it. It carries two locks, taken as
// open-file-description locks (fcntl F_OFD_SETLK), which the system drops when the process ends, however
// it ends:
// - the save lock, held by a saver from the first file of its save in the folder until the save is
//   published or dropped (CFileReplacement), so that one save at a time writes the folder's files;
// - the commit lock, held exclusively by a saver while it publishes a save of several files (from its
//   journals to its last rename) and shared by a reader while it reads (CDocument::GetFile for reading
//   until ReleaseFile), so that a reader sees the files of one save, never some of the next.
// Locks of one process never block each other: each kind is counted per folder and process, and a
// process that reads a folder it publishes to holds the stronger lock.
//
// Where a folder keeps no locks (a network share that refuses them, a read-only folder without the lock
// file, a lock file that is not a plain file), the locks are not taken and the callers go on as before.
#pragma once

#include "afx/String.h"

class CFolderLock {
public:
    enum Kind { kSave, kCommit, kRead };

    CFolderLock() = default;
    ~CFolderLock() { Release(); }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    // Takes the lock of the given kind on the folder of the file at path (GBK), waiting up to waitMs
    // milliseconds (negative: the default wait of the kind, see SetWait) while another process holds it.
    // TRUE when held, or when the folder keeps no locks; FALSE when another process held it all the wait.
    // A lock already held by this object is released first.
    BOOL Acquire(const CString& path, Kind kind, int waitMs = -1);
    // Lets the lock go; nothing when none is held.
    void Release();
    BOOL IsHeld() const { return m_held; }

    // The default waits: a second saver waits for the save lock this long before it fails (10 s); a
    // saver for the commit lock while readers read (30 s); a reader for a commit to end (30 s), after
    // which it reads the files as they stand. For tests and hosts with other needs.
    static void SetWait(Kind kind, int waitMs);
    static int GetWait(Kind kind);

    // The lock file's name, in every folder that has one.
    static const char* FileName() { return ".corvane.lock"; }

private:
    bool m_held = false;
    Kind m_kind = kRead;
    unsigned long long m_dev = 0, m_ino = 0;  // the lock file's, while held (0 when the folder keeps none)
};
