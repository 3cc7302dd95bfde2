// A map that keeps what is used again, even under a stream of entries used once. Private to win32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <algorithm>
#include <deque>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace win32 {
namespace gdi {

// A map from byte-string keys to values that, past a count of entries or of bytes, lets go of entries in
// two segments. Values stay where they are until their entry goes.
//
// Text is drawn in the same order frame after frame, and a view may show more text than the map holds:
// a plain least-recently-used map then lets go of each entry just before it is asked for again, and a
// redraw finds nothing. Here the entries made while the map fills, and those found again, are protected
// (up to seven eighths of the bounds); the rest wait on probation, where the entry used longest ago goes
// first. A view larger than the map keeps its protected part from frame to frame, and only the rest is
// made afresh; labels drawn once between those drawn every frame pass through probation.
// A protected entry gives way when it is no longer used: the map keeps the longest time lately seen
// between two uses of an entry (the horizon, about a frame), and a new entry takes the place of the
// protected entry used longest ago when that one has gone unused for more than a horizon and a quarter,
// so a new view is kept from its first drawing on. It also remembers the keys (by hash) and last use of
// as many entries let go of as it holds entries: one made again under such a key, last used after the
// protected entry used longest ago, is protected in its place. An entry that comes back from a frame
// ago, behind the whole of a view larger than the map, is not: the protected entries were all used
// since.
//
// Text looks an entry up for every call, in a map of tens of thousands whose entries were made far
// apart in time and so lie far apart in memory: a look-up reads one slot of a flat index (the key's hash
// and its entry) and then the entry, which holds its key in the same block, instead of walking a hash
// table's chain, a list node and a key stored elsewhere.
template <class Value>
class SegmentedLruMap {
public:
    SegmentedLruMap(size_t maxEntries, size_t maxBytes)
        : maxEntries_(maxEntries), maxBytes_(maxBytes), hotEntries_(maxEntries - maxEntries / 8),
          hotBytes_(maxBytes - maxBytes / 8) {
        hot_.prev = hot_.next = &hot_;
        cold_.prev = cold_.next = &cold_;
    }
    ~SegmentedLruMap() {
        for (Links* head : {&hot_, &cold_})
            while (head->prev != head) Free(Unlink(head->prev));
    }
    SegmentedLruMap(const SegmentedLruMap&) = delete;
    SegmentedLruMap& operator=(const SegmentedLruMap&) = delete;

    // The value kept under the key, now the most recently used and protected; nullptr when there is none.
    Value* Find(const std::string& key) {
        if (count_ == 0) return nullptr;
        const uint64_t h = Hash(key);
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.node) return nullptr;
            if (s.hash == h && s.node->keySize == key.size() && std::memcmp(s.node->Key(), key.data(), key.size()) == 0) {
                Node* n = s.node;
                Observe(clock_ - n->tick);
                n->tick = ++clock_;
                last_ = n;
                if (n->hot) {
                    if (hot_.next != n) LinkFront(&hot_, Unlink(n));
                } else {
                    Unlink(n);
                    Protect(n);
                }
                return &n->value;
            }
        }
    }
    // A new default value under a key that has none, after letting go of entries while the map is full.
    // `bytes` is what the entry will hold (Charge can add more later). An entry larger than the bounds
    // empties the map of the others and stays.
    Value& Add(const std::string& key, size_t bytes) {
        const uint64_t h = Hash(key);
        const size_t size = bytes + key.size() + sizeof(Node);
        while (count_ > 0 && (count_ >= maxEntries_ || bytes_ + size > maxBytes_)) Evict();
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        void* raw = ::operator new(sizeof(Node) + key.size());
        Node* n = new (raw) Node();
        n->hash = h;
        n->keySize = key.size();
        if (!key.empty()) std::memcpy(n->Key(), key.data(), key.size());
        n->bytes = size;
        n->tick = ++clock_;
        bytes_ += n->bytes;
        Place(n);
        ++count_;
        last_ = n;
        // Protected while the protected segment has room, or in the place of a protected entry not used
        // for longer than entries come back (put last in line to go), or when let go of lately.
        bool protect = hotCount_ + 1 <= hotEntries_ && hotSize_ + size <= hotBytes_;
        if (!ghosts_.empty()) {
            auto g = ghosts_.find(h);
            if (g != ghosts_.end()) {
                Observe(n->tick - g->second);
                protect = protect || hot_.prev == &hot_ || g->second > static_cast<Node*>(hot_.prev)->tick;
                ghosts_.erase(g);
            }
        }
        if (!protect && horizon_ > 0 && hot_.prev != &hot_ &&
            n->tick - static_cast<Node*>(hot_.prev)->tick > horizon_ + horizon_ / 4) {
            LinkBack(&cold_, Unlink(hot_.prev));
            protect = true;
        }
        if (protect)
            Protect(n);
        else
            LinkFront(&cold_, n);
        return n->value;
    }
    // Adds bytes to the entry last added or found.
    void Charge(size_t bytes) {
        if (!last_) return;
        last_->bytes += bytes;
        bytes_ += bytes;
        if (last_->hot) hotSize_ += bytes;
    }
    size_t size() const { return count_; }
    size_t bytes() const { return bytes_; }
    // Whether the entry under the key is protected (false when there is none); the entry's place is kept.
    bool Protected(const std::string& key) const {
        const Node* n = Lookup(key);
        return n && n->hot;
    }

private:
    struct Links {
        Links* prev = nullptr;  // used more recently
        Links* next = nullptr;  // used less recently
    };
    // An entry, its key following it in the same block.
    struct Node : Links {
        uint64_t hash = 0;
        uint64_t tick = 0;  // when it was last added or found
        size_t keySize = 0;
        size_t bytes = 0;
        bool hot = false;  // in the protected segment
        Value value{};
        char* Key() { return reinterpret_cast<char*>(this + 1); }
        const char* Key() const { return reinterpret_cast<const char*>(this + 1); }
    };
    struct Slot {
        uint64_t hash = 0;
        Node* node = nullptr;  // nullptr: empty
    };

    static uint64_t Hash(const std::string& key) { return std::hash<std::string_view>()(key); }

    const Node* Lookup(const std::string& key) const {
        if (count_ == 0) return nullptr;
        const uint64_t h = Hash(key);
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.node) return nullptr;
            if (s.hash == h && s.node->keySize == key.size() && std::memcmp(s.node->Key(), key.data(), key.size()) == 0)
                return s.node;
        }
    }
    Node* Unlink(Links* l) {
        l->prev->next = l->next;
        l->next->prev = l->prev;
        Node* n = static_cast<Node*>(l);
        if (n->hot) {
            --hotCount_;
            hotSize_ -= n->bytes;
        }
        return n;
    }
    // Links an unlinked entry after `at` (a segment's head: first in its order of use) in the segment of
    // `head`'s kind.
    void LinkFront(Links* at, Node* n, const Links* head = nullptr) {
        n->hot = (head ? head : at) == &hot_;
        if (n->hot) {
            ++hotCount_;
            hotSize_ += n->bytes;
        }
        n->prev = at;
        n->next = at->next;
        at->next->prev = n;
        at->next = n;
    }
    // Links an unlinked entry last in line to go.
    void LinkBack(Links* head, Node* n) { LinkFront(head->prev, n, head); }
    // How long an entry went unused before it was asked for again: the horizon is the longest lately
    // seen, fading by a thousandth each time.
    void Observe(uint64_t gap) { horizon_ = std::max<uint64_t>(gap, horizon_ - horizon_ / 1024); }
    // Makes an unlinked entry the most recently used protected one, and moves the protected entries used
    // longest ago to probation while the protected segment holds more than its share.
    void Protect(Node* n) {
        LinkFront(&hot_, n);
        while (hot_.prev != n && (hotCount_ > hotEntries_ || hotSize_ > hotBytes_))
            LinkFront(&cold_, Unlink(hot_.prev));
    }
    static void Free(Node* n) {
        n->~Node();
        ::operator delete(static_cast<void*>(n));
    }
    // Puts the entry in the first free slot from its hash on (linear probing; the index is never full).
    void Place(Node* n) {
        size_t i = n->hash & mask_;
        while (slots_[i].node) i = (i + 1) & mask_;
        slots_[i] = Slot{n->hash, n};
    }
    void Grow() {
        std::vector<Slot> old;
        old.swap(slots_);
        slots_.assign(old.empty() ? 64 : old.size() * 2, Slot{});
        mask_ = slots_.size() - 1;
        for (const Slot& s : old)
            if (s.node) Place(s.node);
    }
    // Lets go of the entry on probation used longest ago (the protected one when none is on probation):
    // out of the index, shifting back the entries after it that probed past its slot, so that every entry
    // stays reachable from its hash without marks. Its hash and last use are remembered, as many as the
    // map holds entries, the oldest forgotten first.
    void Evict() {
        Node* n = Unlink(cold_.prev != &cold_ ? cold_.prev : hot_.prev);
        size_t i = n->hash & mask_;
        while (slots_[i].node != n) i = (i + 1) & mask_;
        for (size_t j = (i + 1) & mask_; slots_[j].node; j = (j + 1) & mask_) {
            const size_t home = slots_[j].hash & mask_;
            // The entry at j may move to i when i lies on its way from home to j (cyclically).
            if (((j - home) & mask_) >= ((j - i) & mask_)) {
                slots_[i] = slots_[j];
                i = j;
            }
        }
        slots_[i] = Slot{};
        bytes_ -= n->bytes;
        --count_;
        if (last_ == n) last_ = nullptr;
        ghosts_[n->hash] = n->tick;
        ghostOrder_.emplace_back(n->hash, n->tick);
        while (ghostOrder_.size() > maxEntries_) {
            const auto& [hash, tick] = ghostOrder_.front();
            auto g = ghosts_.find(hash);
            if (g != ghosts_.end() && g->second == tick) ghosts_.erase(g);
            ghostOrder_.pop_front();
        }
        Free(n);
    }

    Links hot_, cold_;  // each: next is the most recently used, prev the least
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
    size_t maxEntries_, maxBytes_, bytes_ = 0;
    size_t hotEntries_, hotBytes_;  // the protected segment's share
    size_t hotCount_ = 0, hotSize_ = 0;
    uint64_t clock_ = 0;
    uint64_t horizon_ = 0;  // ticks within which entries lately came back (Observe)
    Node* last_ = nullptr;
    std::unordered_map<uint64_t, uint64_t> ghosts_;  // hash of an entry let go of: its last use
    std::deque<std::pair<uint64_t, uint64_t>> ghostOrder_;
};

}  // namespace gdi
}  // namespace win32
