// The map behind kept text coverage: bounded by entries and bytes, it keeps a part of a working set
// larger than itself when that set is used again in the same order (where a least-recently-used map
// finds nothing), lets a new working set take the place of one no longer used, and finds every entry
// it holds through its index.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "../../../platform/win32/src/segmented_lru_map.h"

using win32::gdi::SegmentedLruMap;

namespace {

// How many of the keys, asked for in order, are found; each key missed is added, as a cache does.
int Pass(SegmentedLruMap<int>& m, const std::vector<std::string>& keys) {
    int found = 0;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (m.Find(keys[i]))
            ++found;
        else
            m.Add(keys[i], 0) = (int)i;
    }
    return found;
}

// n keys of the same length.
std::vector<std::string> Keys(const std::string& prefix, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(100000 + i));
    return out;
}

}  // namespace

TEST(SegmentedLruMap, BytesBoundTheMapAndAreGivenBackWithTheirEntries) {
    const std::string a = "a", b = "b", c = "c";
    SegmentedLruMap<int> probe(10, 1 << 20);
    probe.Add(a, 0);
    const size_t overhead = probe.bytes();  // what an entry costs besides the bytes it is charged
    SegmentedLruMap<int> m(100, 3 * overhead + 250);
    m.Add(a, 100);
    m.Add(b, 100);
    m.Charge(20);  // b grows after it was made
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
    EXPECT_EQ(m.bytes(), overhead + 2 + 10000);
}

// A working set of twice the map's entries (or bytes), used again and again in the same order: from the
// second pass on, the entries made while the map filled are found every time (seven eighths of it),
// where a least-recently-used map would let each go just before it is asked for.
TEST(SegmentedLruMap, ASetLargerThanTheMapUsedInOrderKeepsAPartOfItself) {
    const std::vector<std::string> keys = Keys("glyph", 2000);
    SegmentedLruMap<int> byCount(1000, size_t(1) << 30);
    SegmentedLruMap<int> probe(1, 1 << 20);
    probe.Add(keys[0], 0);
    SegmentedLruMap<int> byBytes(1 << 20, probe.bytes() * 1000);
    for (SegmentedLruMap<int>* m : {&byCount, &byBytes}) {
        EXPECT_EQ(Pass(*m, keys), 0);
        for (int pass = 1; pass < 5; ++pass) {
            const int found = Pass(*m, keys);
            EXPECT_GE(found, 850) << "pass " << pass;
            EXPECT_LE(found, 1000) << "pass " << pass;
            EXPECT_LE(m->size(), 1000u);
        }
    }
}

// A view that the map held, then another as large that is drawn frame after frame: the new one takes
// the old one's place within a frame or two (its entries come back after being let go of, used more
// recently than the old view's), and the old one's entries go.
TEST(SegmentedLruMap, ANewWorkingSetTakesThePlaceOfOneNoLongerUsed) {
    SegmentedLruMap<int> m(1000, size_t(1) << 30);
    const std::vector<std::string> before = Keys("old", 900), after = Keys("new", 900);
    for (int frame = 0; frame < 3; ++frame) Pass(m, before);
    EXPECT_EQ(Pass(m, before), 900);
    int found = 0;
    for (int frame = 0; frame < 4; ++frame) found = Pass(m, after);
    EXPECT_EQ(found, 900);
    EXPECT_LT(Pass(m, before), 200);
}

// Entries found again are protected from a stream of entries used once: frames that each draw a set of
// 50 again and 200 others once, in a map of 100, find the 50 every frame once they are known, where a
// least-recently-used map would let them go behind the others.
TEST(SegmentedLruMap, AStreamUsedOnceDoesNotPushOutEntriesUsedAgain) {
    SegmentedLruMap<int> m(100, size_t(1) << 30);
    const std::vector<std::string> hot = Keys("hot", 50);
    for (int frame = 0; frame < 8; ++frame) {
        const int found = Pass(m, hot);
        if (frame >= 1) {
            EXPECT_EQ(found, 50) << "frame " << frame;
        }
        Pass(m, Keys("once" + std::to_string(frame) + "-", 200));
    }
}

// Against a plain model of the same policy (two lists in order of use, a table of entries let go of, and
// the longest time lately seen between two uses):
// many entries whose hashes share slots, found and added in a random order, the map full through most
// of it. Every key the model holds must be found with its value and every other key missed, whichever
// entries the index moved to close a gap.
TEST(SegmentedLruMap, AgreesWithAModelOfTwoListsThroughManyAdditionsAndLookUps) {
    const size_t kMax = 96, kHot = kMax - kMax / 8;
    SegmentedLruMap<int> m(kMax, size_t(1) << 30);
    struct Entry {
        std::string key;
        int value;
        uint64_t tick;
    };
    std::list<Entry> hot, cold;  // most recently used first
    std::map<size_t, uint64_t> gone;  // std::hash of a key let go of: its last use
    std::list<std::pair<size_t, uint64_t>> goneOrder;
    uint64_t clock = 0, horizon = 0;
    auto observe = [&](uint64_t gap) { horizon = std::max<uint64_t>(gap, horizon - horizon / 1024); };
    auto find = [](std::list<Entry>& l, const std::string& k) {
        return std::find_if(l.begin(), l.end(), [&](const Entry& e) { return e.key == k; });
    };
    auto demote = [&] {
        while (hot.size() > kHot) {
            cold.splice(cold.begin(), hot, std::prev(hot.end()));
        }
    };
    std::mt19937 rng(52);
    std::uniform_int_distribution<int> pick(0, 299), op(0, 2);
    for (int step = 0; step < 30000; ++step) {
        const std::string key = "key" + std::to_string(pick(rng)) + std::string(pick(rng) % 40, 'x');
        const size_t h = std::hash<std::string_view>()(key);
        auto ih = find(hot, key), ic = find(cold, key);
        const bool held = ih != hot.end() || ic != cold.end();
        int* got = m.Find(key);
        ASSERT_EQ(got != nullptr, held) << "step " << step << " key " << key;
        if (got) {
            observe(clock - (ih != hot.end() ? ih->tick : ic->tick));
            ++clock;
            if (ih != hot.end()) {
                ASSERT_EQ(*got, ih->value) << "step " << step;
                ih->tick = clock;
                hot.splice(hot.begin(), hot, ih);
            } else {
                ASSERT_EQ(*got, ic->value) << "step " << step;
                ic->tick = clock;
                hot.splice(hot.begin(), cold, ic);
                demote();
            }
            EXPECT_TRUE(m.Protected(key));
        } else if (op(rng) != 0) {
            if (hot.size() + cold.size() >= kMax) {
                std::list<Entry>& from = cold.empty() ? hot : cold;
                const Entry& e = from.back();
                const size_t eh = std::hash<std::string_view>()(e.key);
                gone[eh] = e.tick;
                goneOrder.emplace_back(eh, e.tick);
                if (goneOrder.size() > kMax) {
                    auto g = gone.find(goneOrder.front().first);
                    if (g != gone.end() && g->second == goneOrder.front().second) gone.erase(g);
                    goneOrder.pop_front();
                }
                from.pop_back();
            }
            m.Add(key, 0) = step;
            ++clock;
            bool protect = hot.size() < kHot;
            auto g = gone.find(h);
            if (g != gone.end()) {
                observe(clock - g->second);
                protect = protect || hot.empty() || g->second > hot.back().tick;
                gone.erase(g);
            }
            if (!protect && horizon > 0 && !hot.empty() && clock - hot.back().tick > horizon + horizon / 4) {
                cold.splice(cold.end(), hot, std::prev(hot.end()));  // last in line to go
                protect = true;
            }
            if (protect) {
                hot.push_front({key, step, clock});
                demote();
            } else {
                cold.push_front({key, step, clock});
            }
            EXPECT_EQ(m.Protected(key), protect) << "step " << step;
        }
        ASSERT_EQ(m.size(), hot.size() + cold.size());
    }
    for (const std::list<Entry>* l : {&hot, &cold})
        for (const Entry& e : *l) {
            ASSERT_NE(m.Find(e.key), nullptr) << e.key;
        }
}
