#include "HeldPages.h"

#include <win32/largeslab.h>

#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <new>

namespace tamsel {
namespace {

const size_t kLargeBytes = 2 << 20;

// Large blocks let go by a database, kept for the next one to hold pages in: a block taken fresh costs
// the system a page fault and the clearing of its 2 MB on first touch, again for every database of a run
// of new ones (each holding every page it writes until its save, then letting all go). A few are kept;
// past that, a block goes back to the system.
const size_t kKeptLargeSlabs = 8;
std::mutex g_keptMutex;
unsigned char* g_kept[kKeptLargeSlabs];
size_t g_keptCount = 0;

// kLargeBytes mapped on their own at an address aligned to them and marked for large pages (one kept
// from a database that let it go when there is one; with keptOnly, only such a one); NULL when the
// system does not give large pages on request or the mapping fails.
unsigned char* LargeSlab(bool keptOnly) {
    // Where the system gives no large pages on request, a mapping of its own would only fault in 4 KB
    // at a time what the heap may have ready: slabs then come from the heap.
    if (!win32::LargePagesOnRequest()) return nullptr;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_keptCount > 0) return g_kept[--g_keptCount];
    }
    if (keptOnly) return nullptr;
    return static_cast<unsigned char*>(win32::MapAlignedSlab(kLargeBytes, true));
}

// A block LargeSlab gave, let go: kept for the next database while there is room, else unmapped.
void FreeLargeSlab(unsigned char* p) {
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_keptCount < kKeptLargeSlabs) {
            g_kept[g_keptCount++] = p;
            return;
        }
    }
    ::munmap(p, kLargeBytes);
}

// Pages that may still be held before holding one fails as when memory runs out (tests); -1: no limit.
std::atomic<long> g_holdsLeft{-1};

}  // namespace

void FailHeldPagesAfterForTest(long pages) { g_holdsLeft.store(pages < 0 ? -1 : pages); }

void HeldPages::SlabFree::operator()(unsigned char* p) const {
    if (mapped) FreeLargeSlab(p);
    else delete[] p;
}

const unsigned char* HeldPages::Find(sqlite3_int64 offset) const {
    const size_t n = static_cast<size_t>(offset / pageSize), b = n / kBlockPages;
    return b < m_blocks.size() && m_blocks[b] ? (*m_blocks[b])[n % kBlockPages] : nullptr;
}

unsigned char* HeldPages::Hold(sqlite3_int64 offset) {
    // A page held is written again in place: a rollback, which writes back pages a commit held, never
    // needs memory it may not get.
    if (unsigned char* held = const_cast<unsigned char*>(Find(offset))) return held;
    const size_t n = static_cast<size_t>(offset / pageSize), b = n / kBlockPages;
    if (b >= m_blocks.size()) m_blocks.resize(b + 1);
    if (!m_blocks[b]) {
        m_blocks[b].reset(new Block);
        m_blocks[b]->fill(nullptr);
    }
    unsigned char*& page = (*m_blocks[b])[n % kBlockPages];
    const long left = g_holdsLeft.load(std::memory_order_relaxed);
    if (left == 0) throw std::bad_alloc();
    if (left > 0) g_holdsLeft.store(left - 1, std::memory_order_relaxed);
    if (!m_spare.empty()) {
        page = m_spare.back();
        m_spare.pop_back();
    } else {
        if (m_slabUsed == m_slabPages) AddSlab();
        page = m_slabs.back().get() + m_slabUsed++ * static_cast<size_t>(pageSize);
    }
    ++m_count;
    return page;
}

void HeldPages::AddSlab() {
    const size_t bytes = static_cast<size_t>(pageSize);
    size_t pages = std::min(kSlabPages, m_slabPages ? 2 * m_slabPages : 1);
    m_slabs.reserve(m_slabs.size() + 1);
    // A block kept from another database costs nothing more than heap slabs would: it is taken for the
    // first pages as well.
    unsigned char* large = kLargeBytes % bytes == 0 ? LargeSlab(m_count * bytes < kLargeBytes) : nullptr;
    std::unique_ptr<unsigned char[], SlabFree> slab(large, SlabFree{large ? kLargeBytes : 0});
    if (large) pages = kLargeBytes / bytes;
    else slab.reset(new unsigned char[pages * bytes]);
    // Room for every page of every slab among the pages let go: DropFrom never allocates.
    m_spare.reserve(m_slabRoom + pages);
    m_slabs.push_back(std::move(slab));
    m_slabRoom += pages;
    m_slabPages = pages;
    m_slabUsed = 0;
}

void HeldPages::DropFrom(sqlite3_int64 offset) {
    if (pageSize == 0) return;
    const size_t first = static_cast<size_t>((offset + pageSize - 1) / pageSize);
    for (size_t b = first / kBlockPages; b < m_blocks.size(); ++b) {
        if (!m_blocks[b]) continue;
        for (size_t i = b == first / kBlockPages ? first % kBlockPages : 0; i < kBlockPages; ++i) {
            unsigned char*& page = (*m_blocks[b])[i];
            if (!page) continue;
            m_spare.push_back(page);
            page = nullptr;
            --m_count;
        }
    }
}

}  // namespace tamsel
