#include "vector/RingBlockPool.h"

#include <win32/largeslab.h>

#include <sys/mman.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define RINGPOOL_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RINGPOOL_ASAN 1
#endif
#endif
#ifdef RINGPOOL_ASAN
#include <sanitizer/asan_interface.h>
#define RINGPOOL_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define RINGPOOL_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define RINGPOOL_POISON(p, n) ((void)(p), (void)(n))
#define RINGPOOL_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace ringpool {
namespace {

const std::size_t kSlabBytes = std::size_t(2) << 20;
const std::size_t kLargestBlock = std::size_t(64) << 10;

// The head of a slab, at its aligned start, so that a block finds its slab by its address alone.
struct Slab {
    // Blocks taken and not given back, plus one while a thread takes from the slab.
    std::atomic<std::size_t> live;
};
const std::size_t kHead = 64;
static_assert(sizeof(Slab) <= kHead, "the head fits before the first block");

// Slabs whose every block has been given back, kept for the next ones: a slab mapped afresh costs the
// system a fault and the clearing of its memory at first touch, again for every layer of a run of new
// ones. Their memory is marked free (MADV_FREE), so the system takes it back when it needs it, and a
// slab it has not taken is written again without a fault. Past kKeptSlabs, a slab goes back.
const std::size_t kKeptSlabs = 64;
std::mutex g_keptMutex;
Slab* g_kept[kKeptSlabs];
std::size_t g_keptCount = 0;

// A slab mapped on its own at an address aligned to its size (a kept one when there is one), held once
// for the thread that takes from it; NULL when the mapping fails. With `large`, marked for large pages: a
// whole slab is then one fault and one page-table entry, and its memory comes in 2 MB at the first
// touch, which only a thread that has already filled a slab is given (a small layer keeps to the pages
// it touches).
Slab* NewSlab(bool large) {
    Slab* slab = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_keptCount > 0) slab = g_kept[--g_keptCount];
    }
    if (!slab) {
        void* at = win32::MapAlignedSlab(kSlabBytes, large);
        if (!at) return nullptr;
        slab = new (at) Slab;
    }
    slab->live.store(1, std::memory_order_relaxed);
    RINGPOOL_POISON(reinterpret_cast<char*>(slab) + kHead, kSlabBytes - kHead);
    return slab;
}

void Release(Slab* slab) noexcept {
    if (slab->live.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    RINGPOOL_UNPOISON(slab, kSlabBytes);
    {
        std::lock_guard<std::mutex> lock(g_keptMutex);
        if (g_keptCount < kKeptSlabs) {
#ifdef MADV_FREE
            ::madvise(reinterpret_cast<char*>(slab) + kHead, kSlabBytes - kHead, MADV_FREE);
#endif
            g_kept[g_keptCount++] = slab;
            return;
        }
    }
    slab->~Slab();
    ::munmap(slab, kSlabBytes);
}

// The thread's slab and how much of it is handed out. Plain values, valid for the thread's whole life,
// found in the thread's own block (initial-exec) rather than through the loader at every block; the
// guard below lets the slab go when the thread ends.
__attribute__((tls_model("initial-exec"))) thread_local Slab* t_slab = nullptr;
__attribute__((tls_model("initial-exec"))) thread_local std::size_t t_used = 0;
__attribute__((tls_model("initial-exec"))) thread_local bool t_ended = false;

struct ThreadEnd {
    ~ThreadEnd() {
        if (t_slab) Release(t_slab);
        t_slab = nullptr;
        t_ended = true;
    }
};
thread_local ThreadEnd t_end;

}  // namespace

void* Take(std::size_t bytes) noexcept {
    if (bytes == 0 || bytes > kLargestBlock || t_ended) return nullptr;
    bytes = (bytes + 7) & ~static_cast<std::size_t>(7);
    // The thread's slab starts over once every block taken from it has been given back.
    if (t_slab && t_slab->live.load(std::memory_order_acquire) == 1) t_used = kHead;
    if (!t_slab || t_used + bytes > kSlabBytes) {
        const bool filled = t_slab != nullptr;
        Slab* fresh = NewSlab(filled);
        if (!fresh) return nullptr;
        if (t_slab) Release(t_slab);
        (void)&t_end;  // registers the thread's end, which lets the slab go
        t_slab = fresh;
        t_used = kHead;
    }
    t_slab->live.fetch_add(1, std::memory_order_relaxed);
    char* block = reinterpret_cast<char*>(t_slab) + t_used;
    t_used += bytes;
    RINGPOOL_UNPOISON(block, bytes);
    return block;
}

void Give(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    bytes = (bytes + 7) & ~static_cast<std::size_t>(7);
    RINGPOOL_POISON(block, bytes);
    Release(reinterpret_cast<Slab*>(reinterpret_cast<std::uintptr_t>(block) & ~static_cast<std::uintptr_t>(kSlabBytes - 1)));
}

}  // namespace ringpool
