// Locks that keep the saves and loads of one folder apart, between processes.
//
// Each folder that holds files of a save has one lock file, ".corvane.lock", made by the first save and
// left in place (it holds no data, and no cleaner takes it for a leftover); a reader never makes it. It carries two locks, taken as
// open-file-description locks (fcntl F_OFD_SETLK), which the system drops when the process ends, however
// it ends:
// - the save lock, held by a saver from the first file of its save in the folder until the save is
//   published or dropped (CFileReplacement), so that one save at a time writes the folder's files;
// - the commit lock, held exclusively by a saver while it publishes a save of several files (from just
//   before its commit record, its journals on the disk, to its last rename) and shared by a reader while
//   it reads (CDocument::GetFile for reading until ReleaseFile), so that a reader sees the files of one
//   save, never some of the next. A reader that finds a save's record made reads that save without
//   waiting (CFileReplacement::PathToRead); a saver does not wait for a reader whose process is stopped.
// Locks of one process never block each other: each kind is counted per folder and process, and a
// process that reads a folder it publishes to holds the stronger lock.
//
// One saver at a time holds wherever the lock file cannot serve:
// - the lock file is made readable and writable by everyone (whatever the umask), so that a second
//   account that may write the folder takes the same locks; one it may only read (left so by an older
//   save) is locked for reading at the save byte, which keeps out the savers that can write it, and the
//   savers that cannot keep each other out with flock;
// - where no lock can be had from it (something else stands at its name: a link, a FIFO, a folder; or
//   the file system refuses locks, as some network shares do), a saver holds the folder by creating
//   ".corvane.saving" exclusively, holding its machine, process id and start; removed when the save is
//   over. Where the file system keeps flocks, the saver also holds the file's flock from its creation
//   until it is removed, and says so in the file: such a file of this machine is held only while its
//   flock is, whatever process has the id it names. One that says no flock (older versions; a file
//   system without flocks) is held while a process of this machine runs with the id and the start it
//   names, read from the system (a start of 0 confirms nothing; where no start can be read, a running
//   process with the id holds it). One not held is taken over; one of another machine only after a day
//   (a save never takes that long). A saver that holds the lock file still waits while such a file is
//   held.
// Where neither can be had (the folder takes no new file), the save's own files cannot be written
// either; a saver that cannot hold the folder otherwise is refused, with why (GetReason).
// Readers take no lock where the lock file cannot be locked; CDocument tells a load that met a save
// published while it read.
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
    // TRUE when held, or when there is nothing to hold (a reader where the lock file cannot be locked;
    // a saver where the folder takes no new file). FALSE when another process held it all the wait
    // (GetError 0), or, for a save, when the folder cannot be held by any means (GetError the system's
    // error, GetReason says why, GBK). A lock already held by this object is released first.
    BOOL Acquire(const CString& path, Kind kind, int waitMs = -1);
    // Lets the lock go; nothing when none is held.
    void Release();
    BOOL IsHeld() const { return m_held; }
    // After a FALSE Acquire: 0 when another process held the lock, else why no lock could be had.
    int GetError() const { return m_error; }
    const CString& GetReason() const { return m_reason; }
    // After a save's FALSE Acquire with GetError 0: who held the folder, for the user (GBK): "进程 <pid>
    // (<program>)" for the process of this machine that holds the lock file's save lock (the program as
    // the system names it, left out when it cannot be read), or the saver a saving file in use names, with
    // ", 见 .corvane.saving" (a process of another machine as "另一台计算机(<machine>)的进程 <pid>"). ""
    // when it cannot be told: a holder in another container or on another machine, or one whose open
    // files this account may not look at.
    const CString& GetHolder() const { return m_holder; }

    // Who holds the commit lock of the folder of the file at path (GBK) against a commit of this
    // process, for the user (GBK): "进程 <pid> (<program>)" for the process of this machine whose lock
    // covers the commit byte (a reader in its load, another committer), followed by ", 已暂停" when that
    // process is stopped (a debugger, a job stopped from its terminal: it will not let go until it runs
    // again; *pStopped, when given, is then true). "" when it cannot be told (as GetHolder). Reads
    // through every process's open files: for a commit that meets a reader, not for each try.
    static CString CommitLockHolder(const CString& path, bool* pStopped = nullptr);

    // The default waits: a second saver waits for the save lock this long before it fails (10 s); a
    // saver for the commit lock while readers read (30 s; none for a reader whose process is stopped,
    // see CommitLockHolder); a load for a commit to end (2 s, once for
    // all the files it opens, see CDocument::GetFile), after which it reads the last committed save.
    // For tests and hosts with other needs.
    static void SetWait(Kind kind, int waitMs);
    static int GetWait(Kind kind);
    // A pause between two tries of a lock another process holds: 5 to 25 ms, of a length that differs
    // between processes and threads, so that two retrying never keep meeting.
    static void PauseBeforeRetry();

    // The lock file's name, in every folder that has one.
    static const char* FileName() { return ".corvane.lock"; }
    // The file a saver holds a folder by where the lock file cannot serve (see above), while it saves.
    static const char* SavingName() { return ".corvane.saving"; }

private:
    bool m_held = false;
    Kind m_kind = kRead;
    unsigned long long m_dev = 0, m_ino = 0;  // the folder's, while held (0 when there is nothing to hold)
    int m_error = 0;
    CString m_reason;
    CString m_holder;
};
