// A database file that its connection never writes.
//
// Every attribute database is opened through the SQLite file system named by HeldPagesVfs(). Its main
// file is opened read-only underneath; the pages the connection writes are held in memory (HeldPages),
// and reads see them over the file's own pages. So a commit locks nothing and writes nothing to the
// disk, the file on the disk changes only when a save writes the held pages into it, and another
// program editing the same file is never kept waiting by edits here.
//
// Locks. The connection takes the file's shared lock only when a read of a transaction reaches the file
// (a page neither held nor cached), and lets it go when the transaction ends; nothing more: its writes
// need no lock on a file they do not touch. A save writes the pages under a write lock of its own
// (afx/FilePatch.h).
//
// Readers' marks. The file opened holds its reader's mark (afx/ReaderMark.h) as long as it is open, so
// that no other save changes it in place under the held pages. A committed save whose patch is not yet
// applied (its saver at it, or stopped) is laid over the file from the open on (Overlay): the file reads
// as that save, whatever the saver writes meanwhile. A file whose saver holds the readers' mark past one
// wait is read without the file's read lock, with the overlay, until the mark is free again.
//
// Another program's save. The file's change counter (bytes 24-27 of its header) is what SQLite itself
// reads to tell that a file changed. It is taken when the first page is held (baseCounter); taking the lock
// and finding another counter while pages are held marks the file moved (moved): the held pages were made
// against a file that is no longer there, and the owner refuses to publish them. A file another program
// turned to write-ahead-log mode (its header's versions 2) is shown to the engine with the versions of a
// rollback-journal file, so that it goes on reading the file's own pages (the save it loaded; what the
// other program writes goes to a log this connection cannot read), and marked (walSet) for the owner to
// refuse edits and saves.
//
// Memory. A page that cannot be held answers the engine busy, which keeps its transaction: a page it
// would spill stays in its cache, and a commit cut off part way is committed again whole. A rollback
// needs no memory: it writes back pages that are held, written in place, or the file's own bytes, which a
// page not held reads already (see Write).
//
// Journals and other files (SQLite's temporary files) pass through to the default file system; the
// connection uses an in-memory rollback journal, so no journal is ever made beside the database.
#pragma once

#include "HeldPages.h"

#include <sqlite3.h>

#include <cstdint>
#include <string>

namespace tamsel {

// The change counter of a database file: its header's bytes 24-27 (big-endian), given as those four
// bytes. SQLite raises it at every commit of a rollback-journal file; it is the only witness of another
// program's commit that the file's own bytes carry.
inline uint32_t ChangeCounter(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// The name of the file system to pass to sqlite3_open_v2; registered on first call.
const char* HeldPagesVfs();

// The held pages of the connection's main file; NULL when it was not opened through HeldPagesVfs(). They
// stay at the same address while the connection is open: the owner may keep the pointer.
HeldPages* HeldPagesOf(sqlite3* db);
// Reads length bytes at offset from the file underneath (never the held pages; a committed patch not yet
// applied laid over it, as every read sees it); false on a short read.
bool ReadUnderlying(sqlite3* db, sqlite3_int64 offset, void* buffer, int length);
// The length of the file underneath (as a committed patch not yet applied leaves it); -1 when it cannot
// be had.
sqlite3_int64 UnderlyingSize(sqlite3* db);
// Opens the file underneath again by its name, as it was opened, and drops the held pages: the
// connection reads the file now at that name, which must hold exactly what it read before (a copy a
// save has just written there whole), so that the pages it keeps cached stay true. The connection must
// be out of any transaction; false, changing nothing, when it is in one or the file does not open.
// With keepHeld, the held pages stay over the new file (a file that holds what the connection read
// without them: this database's own save published by rename), and a transaction may be open.
bool ReopenUnderlying(sqlite3* db, bool keepHeld = false);
// Whether the file at path (native) is the save the connection reads with a committed patch laid over
// its file (its saver published that save by rename, as a patched copy, since): its length and every
// range of the patch are the same. False when no patch is laid over the file.
bool HoldsOverlaidSave(sqlite3* db, const std::string& path);
// Stops laying a committed patch over the file: the file holds it now, with what was saved since (a
// save of this connection's own, which only goes once every committed save before it is applied).
void DropOverlay(sqlite3* db);
// Drops the held pages: the connection reads the file underneath again (after a save wrote them into
// it). The connection must not be in a transaction.
void ForgetHeldPages(sqlite3* db);

}  // namespace tamsel
