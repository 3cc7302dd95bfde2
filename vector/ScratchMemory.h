// Working memory for the overlay's large arrays, kept per thread from one call to the next.
//
// A polygon intersection of some tens of thousands of vertices builds a few megabytes of arrays and
// frees them when it ends. The C library gives blocks that large straight back to the system (or trims
// them off its heap), so the next intersection touches fresh pages again, and on a virtual machine a
// fresh page costs more than the arithmetic done in it: two rings of 10,000 vertices took twice as long
// in a process that had not yet made larger arrays (whose frees raise the C library's thresholds) as in
// one that had. Blocks of 64 KB or more are therefore kept, by size class (four classes to each power
// of two, so at most a quarter is wasted), for the thread's next request of that class, up to 64 MB a
// thread; larger totals and smaller blocks go to the ordinary allocator. The kept blocks are freed when
// the thread ends.
#pragma once

#include <cstddef>
#include <vector>

namespace scratch {

// At least `bytes` bytes, aligned as operator new aligns. Throws std::bad_alloc when none can be had.
void* Take(std::size_t bytes);
// Gives back a block Take returned for the same `bytes` (null is ignored).
void Give(void* block, std::size_t bytes) noexcept;

template <class T>
class Allocator {
public:
    typedef T value_type;
    Allocator() noexcept {}
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(Take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { Give(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept { return true; }
    template <class U>
    bool operator!=(const Allocator<U>&) const noexcept { return false; }
};

// A std::vector whose storage comes from the thread's kept blocks.
template <class T>
using Vector = std::vector<T, Allocator<T>>;

}  // namespace scratch
