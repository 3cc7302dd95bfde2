// The thread's kept working memory: every request is met in full, a block given back serves the next
// request of its size, and blocks past the thread's limit go back to the ordinary allocator (the
// sanitizer build reports any block lost on the way).
#include "vector/ScratchMemory.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <new>
#include <numeric>
#include <vector>

TEST(ScratchMemory, BlocksHoldWhatWasAskedAndComeBack) {
    // Below, at and around the smallest kept size, and at and past a power of two.
    for (const std::size_t bytes : {std::size_t(1), std::size_t(65535), std::size_t(65536), std::size_t(65537), std::size_t(100000),
                                    std::size_t(1) << 20, (std::size_t(1) << 20) + 1, std::size_t(3) << 20}) {
        void* p = scratch::Take(bytes);
        std::memset(p, 0x5a, bytes);  // past the block's end, the sanitizer stops here
        scratch::Give(p, bytes);
        // The kept block serves the next request of its size.
        void* q = scratch::Take(bytes);
        if (bytes >= 65536) {
            EXPECT_EQ(q, p) << bytes;
        }
        scratch::Give(q, bytes);
    }
    EXPECT_THROW(scratch::Take(std::size_t(1) << 63), std::bad_alloc);
    scratch::Give(nullptr, 100000);
}

TEST(ScratchMemory, KeepsNoMoreThanItsLimitAndServesVectors) {
    std::vector<void*> blocks;
    for (int i = 0; i < 40; ++i) blocks.push_back(scratch::Take(std::size_t(3) << 20));  // 120 MB
    for (void* p : blocks) scratch::Give(p, std::size_t(3) << 20);

    scratch::Vector<std::uint64_t> v(200000);
    std::iota(v.begin(), v.end(), 0);
    v.resize(500000, 7);
    EXPECT_EQ(v[199999], 199999u);
    EXPECT_EQ(v[499999], 7u);
    scratch::Vector<std::uint64_t>().swap(v);
}
