// Who reads a file: the rule that lets a save change a file in place only where nobody can see it.
//
// A program that keeps a file open to read it page by page (an attribute database) must go on reading
// the save it opened. A save may therefore change a file in place (a patch) only while no other program
// keeps it open, and only where the file has one name: a hard link (a backup made with `cp -al`, a file
// of another folder) would change with it. Anywhere else the save writes a new file and renames it over
// the old one, so that each reader keeps the file it opened, whole.
//
// The mark. Every reader that keeps the file open holds a shared lock on one byte of it far past any
// data (kReadersByte; an open-file-description lock, which no other descriptor's close drops). A save
// changes the file in place only when it takes that byte exclusively (CSoleWriter), and holds it until
// the change is on the disk. A reader that finds a saver holding it waits at most once, up to its wait,
// then reads on without it (the saver is at a committed save's patch, which the reader lays over the
// file, afx/FilePatch.h) and holds a second byte instead (kLatecomersByte), which keeps every later save
// from changing the file in place under it; it takes the first byte as soon as it is free (TryAgain).
//
// One mark per file per process: the marks of one process on one file (by device and inode) share one
// descriptor and one lock, counted. A save of this process may convert that lock to its own exclusive
// one only when it is the file's one mark in the process (the saving database's own).
//
// A mark belongs to the process that reads. The lock is one of an open file description, which a child
// made by fork(2) shares with its parent: held on it alone, the parent's save would take the child's
// mark for its own and change the file in place under a worker that keeps reading what it inherited. So
// the child takes every mark again on a description of its own as it starts (a pthread_atfork handler):
// to its parent's saves it is a reader like any other. A child whose file cannot be opened again (gone
// from its name and from /proc) keeps the shared mark and with it no protection of its own.
//
// Where the file system keeps no locks (some network shares) no reader can be seen: no save changes
// such a file in place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>

class CReaderMark {
public:
    static const int64_t kReadersByte = int64_t(1) << 62;
    static const int64_t kLatecomersByte = kReadersByte + 1;

    enum State {
        kNone,          // not held (never taken, released, or the file did not open)
        kHeld,          // the readers' byte is held: no save changes the file in place
        kLatecomer,     // a saver held the readers' byte past the wait: the latecomers' byte is held
        kNoLocks,       // the file system keeps no locks: held in name only
    };

    CReaderMark() = default;
    ~CReaderMark() { Release(); }
    CReaderMark(const CReaderMark&) = delete;
    CReaderMark& operator=(const CReaderMark&) = delete;

    // Takes the mark on the regular file at path (native), waiting up to waitMs for a saver that holds
    // the readers' byte. kNone when the file does not open; otherwise the state reached. Releases any
    // mark held before.
    State Hold(const std::string& path, int waitMs);
    // A latecomer takes the readers' byte if it is free now (never waits); true when it is held (or
    // when the state is not kLatecomer: nothing to take).
    bool TryAgain();
    // Lets the mark go (the process's lock goes with its last mark on the file).
    void Release();

private:
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    bool m_holding = false;
};

// Exclusive use of a file for changing it in place: taken by a save on the descriptor it writes with.
class CSoleWriter {
public:
    CSoleWriter() = default;
    ~CSoleWriter() { Release(); }
    CSoleWriter(const CSoleWriter&) = delete;
    CSoleWriter& operator=(const CSoleWriter&) = delete;

    // True when the open file fd may be changed in place: it has one link, and no reader holds a mark on
    // it, in another process or (unless ownMark, and then but one) in this one; the readers' byte is
    // then held exclusively until Release (or fd's close), so that no reader opens it meanwhile
    // without seeing the committed patch. ownMark: the one mark of this process on the file is the
    // saver's own (its database, which reads what it saves). False, holding nothing, otherwise, also
    // where the file system keeps no locks.
    bool Take(int fd, bool ownMark);
    // Gives the readers' byte back (this process's own mark shared again).
    void Release();

private:
    int m_fd = -1;          // the descriptor whose lock was taken or converted
    bool m_converted = false;  // it is this process's mark's, to be made shared again
};
