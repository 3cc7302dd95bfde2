// The map behind kept text coverage: when full it lets go of the entries used longest ago, never of the
// whole map, and it counts the bytes its entries hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../../platform/win32/src/lru_map.h"

using win32::gdi::LruMap;

TEST(LruMap, FullMapLetsGoOfTheEntriesUsedLongestAgo) {
    LruMap<int> m(3, 1 << 20);
    for (int i = 0; i < 3; ++i) m.Add("k" + std::to_string(i), 0) = i;
    ASSERT_NE(m.Find("k0"), nullptr);  // k0 is now the most recently used; k1 the least
    m.Add("k3", 0) = 3;
    EXPECT_EQ(m.size(), 3u);
    EXPECT_EQ(m.Find("k1"), nullptr);
    for (const char* k : {"k0", "k2", "k3"}) {
        ASSERT_NE(m.Find(k), nullptr) << k;
        EXPECT_EQ(*m.Find(k), k[1] - '0') << k;
    }
}

TEST(LruMap, BytesBoundTheMapAndAreGivenBackWithTheirEntries) {
    const std::string a = "a", b = "b", c = "c";
    LruMap<int> probe(10, 1 << 20);
    probe.Add(a, 0);
    const size_t overhead = probe.bytes();  // what an entry costs besides the bytes it is charged
    LruMap<int> m(100, 3 * overhead + 250);
    m.Add(a, 100);
    m.Add(b, 100);
    m.ChargeFront(20);  // b grows after it was made
    EXPECT_EQ(m.bytes(), 2 * overhead + 220);
    m.Add(c, 100);  // a and b cannot both stay: a, used longest ago, goes
    EXPECT_EQ(m.Find(a), nullptr);
    ASSERT_NE(m.Find(b), nullptr);
    ASSERT_NE(m.Find(c), nullptr);
    EXPECT_EQ(m.bytes(), 2 * overhead + 220);
    // An entry larger than the bound empties the map of the others and stays itself.
    m.Add("big", 10000);
    EXPECT_EQ(m.size(), 1u);
    EXPECT_NE(m.Find("big"), nullptr);
}

// Against a plain list kept in order of use: many entries whose hashes share slots, found and added in a
// random order, a full map letting go of one at each addition. Every key the list holds must be found
// with its value and every other key missed, whichever entries the index moved to close a gap.
TEST(LruMap, AgreesWithAListInOrderOfUseThroughManyAdditionsAndLookUps) {
    const size_t kMax = 97;
    LruMap<int> m(kMax, size_t(1) << 30);
    std::vector<std::pair<std::string, int>> order;  // most recently used first
    std::mt19937 rng(52);
    std::uniform_int_distribution<int> pick(0, 399), op(0, 2);
    for (int step = 0; step < 20000; ++step) {
        const std::string key = "key" + std::to_string(pick(rng)) + std::string(pick(rng) % 40, 'x');
        auto it = std::find_if(order.begin(), order.end(), [&](const auto& e) { return e.first == key; });
        int* got = m.Find(key);
        ASSERT_EQ(got != nullptr, it != order.end()) << "step " << step << " key " << key;
        if (got) {
            ASSERT_EQ(*got, it->second) << "step " << step;
            std::rotate(order.begin(), it, it + 1);
        } else if (op(rng) != 0) {
            m.Add(key, 0) = step;
            if (order.size() == kMax) order.pop_back();
            order.insert(order.begin(), {key, step});
        }
        ASSERT_EQ(m.size(), order.size());
    }
    for (const auto& e : order) {
        ASSERT_NE(m.Find(e.first), nullptr) << e.first;
        EXPECT_EQ(*m.Find(e.first), e.second) << e.first;
    }
}
