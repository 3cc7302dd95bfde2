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
// Another program's save. The file's change counter (bytes 24-27 of its header) is what SQLite itself
// reads to tell that a file changed. It is taken when the first page is held (baseCounter); taking the lock
// and finding another counter while pages are held marks the file moved (moved): the held pages were made
// against a file that is no longer there, and the owner refuses to publish them.
//
// Journals and other files (SQLite's temporary files) pass through to the default file system; the
// connection uses an in-memory rollback journal, so no journal is ever made beside the database.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace tamsel {

// The name of the file system to pass to sqlite3_open_v2; registered on first call.
const char* HeldPagesVfs();

// The held pages of one open database file. A page is found by its number through a table of blocks
// (a look-up costs no search and a table grows only where pages are held), and its bytes live in slabs
// of pages handed out in turn, each slab twice the last up to 64 pages (a few pages held cost a few
// pages): holding a page allocates nothing most of the time, and a page let go (the file cut shorter)
// is used again. Once 2 MB are held, further slabs are 2 MB blocks of their own, aligned for the
// processor's large pages and marked for them where the system gives them on request (transparent
// huge pages): a new database of many records holds every page it writes, and fresh memory taken
// 4 KB at a time costs a page fault a page, which in a fresh process costs more than the engine's work
// on those pages. Such blocks let go (the pages held dropped by a save, or the database closed) are
// kept, up to eight in the process, for the next pages held anywhere, which take one whenever one is
// kept, from their first page on: a run of new databases holds its pages in the memory of those before
// it. The memory held stays below twice the pages held, or one kept block.
class HeldPages {
public:
    int pageSize = 0;          // 0 until a page is held
    sqlite3_int64 size = -1;   // the length the connection sees; -1: the file's
    bool baseKnown = false;
    uint32_t baseCounter = 0;  // the file's change counter when the first page was held
    bool moved = false;        // the file changed under held pages
    // The counter a published save of the held pages will bring the file to once a recovery applies it
    // (the owner's): the file showing it has not moved, and is based on it from then on.
    bool pendingKnown = false;
    uint32_t pendingCounter = 0;
    // Whether the connection holds the file's read lock now (a read of its open transaction reached the
    // file); kept by the file system, read by the owner after a call to tell whether to commit.
    bool fileLocked = false;

    HeldPages() = default;
    HeldPages(HeldPages&&) = default;
    HeldPages& operator=(HeldPages&&) = default;

    bool Empty() const { return m_count == 0 && size < 0; }
    // How many pages are held.
    size_t Count() const { return m_count; }
    // The held page at offset (a multiple of pageSize), NULL when it is not held.
    const unsigned char* Find(sqlite3_int64 offset) const;
    // The held page at offset, made (its bytes undefined) when it is not held yet; pageSize must be
    // set. Throws std::bad_alloc.
    unsigned char* Hold(sqlite3_int64 offset);
    // Lets go of every page at or past offset.
    void DropFrom(sqlite3_int64 offset);
    // Calls fn(offset, bytes) for every held page, by offset.
    template <class Fn> void ForEach(Fn fn) const {
        for (size_t b = 0; b < m_blocks.size(); ++b)
            if (m_blocks[b])
                for (size_t i = 0; i < kBlockPages; ++i)
                    if (unsigned char* p = (*m_blocks[b])[i])
                        fn(static_cast<sqlite3_int64>(b * kBlockPages + i) * pageSize, static_cast<const unsigned char*>(p));
    }

private:
    static constexpr size_t kBlockPages = 1024;  // page numbers per block of the table
    static constexpr size_t kSlabPages = 64;     // pages of the largest slab from the heap
    typedef std::array<unsigned char*, kBlockPages> Block;
    // Frees a slab: from the heap (mapped 0), or a block mapped on its own of that many bytes.
    struct SlabFree {
        size_t mapped = 0;
        void operator()(unsigned char* p) const;
    };
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<std::unique_ptr<unsigned char[], SlabFree>> m_slabs;
    size_t m_slabPages = 0;                  // pages of the last slab
    size_t m_slabUsed = 0;                   // pages handed out of it
    std::vector<unsigned char*> m_spare;     // pages let go, for the next to be held
    size_t m_count = 0;
};

// The held pages of the connection's main file; NULL when it was not opened through HeldPagesVfs(). They
// stay at the same address while the connection is open: the owner may keep the pointer.
HeldPages* HeldPagesOf(sqlite3* db);
// Reads length bytes at offset from the file underneath (never the held pages); false on a short read.
bool ReadUnderlying(sqlite3* db, sqlite3_int64 offset, void* buffer, int length);
// The length of the file underneath; -1 when it cannot be had.
sqlite3_int64 UnderlyingSize(sqlite3* db);
// Opens the file underneath again by its name, as it was opened, and drops the held pages: the
// connection reads the file now at that name, which must hold exactly what it read before (a copy a
// save has just written there whole), so that the pages it keeps cached stay true. The connection must
// be out of any transaction; false, changing nothing, when it is in one or the file does not open.
bool ReopenUnderlying(sqlite3* db);
// Drops the held pages: the connection reads the file underneath again (after a save wrote them into
// it). The connection must not be in a transaction.
void ForgetHeldPages(sqlite3* db);

}  // namespace tamsel
