// The blocks polygons' ring caches are taken from: each block holds what was asked for apart from every
// other, blocks go back from any thread, and a thread whose blocks have all come back fills the same
// room again instead of taking more (the sanitizer build reports a block written past its end).
#include "vector/RingBlockPool.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

namespace {

struct Block {
    unsigned char* p;
    std::size_t bytes;
};

// Blocks of sizes from 1 byte to 64 KB, some 5 MB in all (more than two slabs), each filled with a byte of
// its own.
std::vector<Block> TakeMany() {
    std::vector<Block> blocks;
    const std::size_t sizes[] = {1, 7, 8, 88, 100, 4000, 65536};
    std::size_t total = 0;
    for (int i = 0; total < (std::size_t(5) << 20); ++i) {
        const std::size_t bytes = sizes[i % 7];
        unsigned char* p = static_cast<unsigned char*>(ringpool::Take(bytes));
        if (!p) break;
        std::memset(p, i & 0xff, bytes);
        blocks.push_back(Block{p, bytes});
        total += bytes;
    }
    return blocks;
}

bool Intact(const std::vector<Block>& blocks) {
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t k = 0; k < blocks[i].bytes; ++k)
            if (blocks[i].p[k] != (i & 0xff)) return false;
    return true;
}

void GiveAll(const std::vector<Block>& blocks) {
    for (const Block& b : blocks) ringpool::Give(b.p, b.bytes);
}

}  // namespace

TEST(RingBlockPool, BlocksHoldWhatWasAskedApartAndRefuseWhatTheyCannot) {
    const std::vector<Block> blocks = TakeMany();
    std::size_t total = 0;
    for (const Block& b : blocks) total += b.bytes;
    ASSERT_GE(total, std::size_t(5) << 20) << "a slab could not be had";
    EXPECT_TRUE(Intact(blocks)) << "blocks overlap";
    for (const Block& b : blocks) EXPECT_EQ(reinterpret_cast<std::uintptr_t>(b.p) % 8, 0u);
    EXPECT_EQ(ringpool::Take(0), nullptr);
    EXPECT_EQ(ringpool::Take(65537), nullptr) << "larger blocks belong on the heap";
    GiveAll(blocks);
    ringpool::Give(nullptr, 100);
}

TEST(RingBlockPool, BlocksComeBackFromAnyThreadAndTheirRoomServesAgain) {
    // Taken by a thread that ends before they come back, and the other way round.
    std::vector<Block> theirs;
    std::thread([&theirs] { theirs = TakeMany(); }).join();
    EXPECT_TRUE(Intact(theirs));
    GiveAll(theirs);

    std::vector<Block> ours = TakeMany();
    std::thread([&ours] { GiveAll(ours); }).join();

    // With every block of this thread back, a layer drawn anew takes the same room.
    void* first = ringpool::Take(88);
    ASSERT_NE(first, nullptr);
    ringpool::Give(first, 88);
    void* again = ringpool::Take(88);
    EXPECT_EQ(again, first);
    ringpool::Give(again, 88);
}
