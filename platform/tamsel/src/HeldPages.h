// A database file that its connection never writes.
//
// Every attribute database is opened through the SQLite file system named by HeldPagesVfs(). Its main
// file is opened read-only underneath; the pages the connection writes are held in memory (HeldPages),
// and reads see them over the file's own pages. So an edit commits at once (each change is its own
// transaction, nothing stays locked between calls), the file on the disk changes only when a save
// writes the held pages into it, and another program editing the same file is never kept waiting by
// edits here.
//
// Locks. The connection takes the file's shared lock only when a read of a transaction reaches the file
// (a page neither held nor cached), and lets it go when the transaction ends; nothing more: its writes
// need no lock on a file they do not touch. A save writes the pages under a write lock of its own
// (afx/FilePatch.h).
//
// Another program's save. The file's change counter (bytes 24-27 of its header) is what SQLite itself
// reads to tell that a file changed. It is taken when the first page is held (baseCounter); taking the lock
// and finding another counter while pages are held marks the file moved (moved): the held pages were made
// against a file that is no longer there, and the owner refuses to publish them.
//
// Journals and other files (SQLite's temporary files) pass through to the default file system; the
// connection uses an in-memory rollback journal, so no journal is ever made beside the database.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace tamsel {

// The name of the file system to pass to sqlite3_open_v2; registered on first call.
const char* HeldPagesVfs();

// The held pages of one open database file.
struct HeldPages {
    int pageSize = 0;                                      // 0 until a page is held
    std::map<sqlite3_int64, std::vector<unsigned char>> pages;  // by byte offset
    sqlite3_int64 size = -1;                               // the length the connection sees; -1: the file's
    bool baseKnown = false;
    uint32_t baseCounter = 0;                              // the file's change counter when the first page was held
    bool moved = false;                                    // the file changed under held pages

    bool Empty() const { return pages.empty() && size < 0; }
};

// The held pages of the connection's main file; NULL when it was not opened through HeldPagesVfs().
HeldPages* HeldPagesOf(sqlite3* db);
// Reads length bytes at offset from the file underneath (never the held pages); false on a short read.
bool ReadUnderlying(sqlite3* db, sqlite3_int64 offset, void* buffer, int length);
// The length of the file underneath; -1 when it cannot be had.
sqlite3_int64 UnderlyingSize(sqlite3* db);
// Whether the connection holds the file's read lock now (a read of its open transaction reached the file).
bool FileLockHeld(sqlite3* db);
// Drops the held pages: the connection reads the file underneath again (after a save wrote them into
// it). The connection must not be in a transaction.
void ForgetHeldPages(sqlite3* db);

}  // namespace tamsel
