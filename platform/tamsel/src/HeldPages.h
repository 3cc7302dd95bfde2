// The pages an attribute database's connection has written, held in memory over its file
// (HeldFileSystem.h says how the file system uses them).
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <memory>
#include <vector>

namespace tamsel {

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
    // A page could not be held for want of memory since the owner last looked: the engine was told
    // the write is busy, which keeps its transaction (see HeldFileSystem.cpp).
    bool outOfMemory = false;
    // The engine wrote a page, or tried to, since the owner last cleared it (at each BEGIN and each
    // commit it made): within an open transaction, the engine holds part of it as written to the file (a
    // page it spilled, a commit cut off for want of memory), and a rollback to a savepoint writes pages
    // back, which may need memory to be held.
    bool written = false;
    // Another program turned the file to write-ahead-log mode under this connection (its header's read
    // and write versions 2): the engine is shown the file's own pages, as a rollback-journal file.
    bool walSet = false;

    HeldPages() = default;
    HeldPages(HeldPages&&) = default;
    HeldPages& operator=(HeldPages&&) = default;

    bool Empty() const { return m_count == 0 && size < 0; }
    // How many pages are held.
    size_t Count() const { return m_count; }
    // The held page at offset (a multiple of pageSize), NULL when it is not held.
    const unsigned char* Find(sqlite3_int64 offset) const;
    // The held page at offset, made (its bytes undefined) when it is not held yet; pageSize must be
    // set. Throws std::bad_alloc, only when the page is not held yet: a page held is written again
    // without any allocation.
    unsigned char* Hold(sqlite3_int64 offset);
    // Lets go of every page at or past offset; allocates nothing (never throws).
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
    // Adds a slab for the next pages to be held. Throws std::bad_alloc, changing nothing.
    void AddSlab();
    std::vector<std::unique_ptr<Block>> m_blocks;
    std::vector<std::unique_ptr<unsigned char[], SlabFree>> m_slabs;
    size_t m_slabPages = 0;                  // pages of the last slab
    size_t m_slabUsed = 0;                   // pages handed out of it
    std::vector<unsigned char*> m_spare;     // pages let go, for the next to be held
    size_t m_slabRoom = 0;                   // pages of every slab: m_spare's capacity at least
    size_t m_count = 0;
};

}  // namespace tamsel
