// Blocks for the ring caches polygons make for themselves when first drawn, searched or edited, handed
// out in turn from slabs of 2 MB.
//
// A layer built in memory makes every polygon's ring cache at its first drawing: a million polygons
// asked the C library for a million small blocks within one drawing, each searched for in a heap the
// layer's own objects had just fragmented, and each landing on fresh pages that faulted in one at a
// time (together some half of that drawing's time over a drawing of ready caches). Here each thread
// takes blocks one after the other from a slab of its own (no search, no lock), and every slab after a
// thread's first full one is marked for large pages, so a drawing of a million polygons takes a few
// dozen faults instead of some 23,000.
//
// A block is given back alone, from any thread. Its space is not handed out again: a slab goes back to
// the system when every block taken from it has been given back and no thread takes from it any more
// (each thread keeps the slab it is filling until it is full or the thread ends). So only what each
// polygon makes once should come from here; a cache remade on request belongs on the heap. The slabs
// are mapped apart from the C library's heap and are not counted in its statistics (mallinfo).
#pragma once

#include <cstddef>

namespace ringpool {

// Room for `bytes` bytes (rounded up to a multiple of 8), aligned to 8, that stays where it is until
// Give. NULL for 0 bytes, for more than 64 KB, when the thread is ending or when the system gives no
// slab: the caller then takes its block from the heap.
void* Take(std::size_t bytes) noexcept;

// Gives back a block Take returned, with the `bytes` it was taken for (NULL is ignored).
void Give(void* block, std::size_t bytes) noexcept;

}  // namespace ringpool
