// A map that keeps what was used last. Private to win32.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace win32 {
namespace gdi {

// A map from byte-string keys to values that, past a count of entries or of bytes, lets go of the
// entries used longest ago. Values stay where they are until their entry goes.
//
// Text looks an entry up for every call, in a map of tens of thousands whose entries were made far
// apart in time and so lie far apart in memory: a look-up reads one slot of a flat index (the key's hash
// and its entry) and then the entry, which holds its key in the same block, instead of walking a hash
// table's chain, a list node and a key stored elsewhere.
template <class Value>
class LruMap {
public:
    LruMap(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {
        head_.prev = head_.next = &head_;
    }
    ~LruMap() {
        while (head_.prev != &head_) Free(Unlink(head_.prev));
    }
    LruMap(const LruMap&) = delete;
    LruMap& operator=(const LruMap&) = delete;

    // The value kept under the key, now the most recently used; nullptr when there is none.
    Value* Find(const std::string& key) {
        if (count_ == 0) return nullptr;
        const uint64_t h = Hash(key);
        for (size_t i = h & mask_;; i = (i + 1) & mask_) {
            const Slot& s = slots_[i];
            if (!s.node) return nullptr;
            if (s.hash == h && s.node->keySize == key.size() && std::memcmp(s.node->Key(), key.data(), key.size()) == 0) {
                Node* n = s.node;
                if (head_.next != n) LinkFront(Unlink(n));
                return &n->value;
            }
        }
    }
    // A new default value under a key that has none, after letting go of the entries used longest ago
    // while the map is full. `bytes` is what the entry will hold (ChargeFront can add more later).
    Value& Add(const std::string& key, size_t bytes) {
        while (count_ > 0 && (count_ >= maxEntries_ || bytes_ + bytes > maxBytes_)) Evict();
        if ((count_ + 1) * 2 > slots_.size()) Grow();
        void* raw = ::operator new(sizeof(Node) + key.size());
        Node* n = new (raw) Node();
        n->hash = Hash(key);
        n->keySize = key.size();
        if (!key.empty()) std::memcpy(n->Key(), key.data(), key.size());
        n->bytes = bytes + key.size() + sizeof(Node);
        bytes_ += n->bytes;
        Place(n);
        ++count_;
        LinkFront(n);
        return n->value;
    }
    // Adds bytes to the most recently added or found entry.
    void ChargeFront(size_t bytes) {
        if (count_ == 0) return;
        static_cast<Node*>(head_.next)->bytes += bytes;
        bytes_ += bytes;
    }
    size_t size() const { return count_; }
    size_t bytes() const { return bytes_; }

private:
    struct Links {
        Links* prev = nullptr;  // used more recently
        Links* next = nullptr;  // used less recently
    };
    // An entry, its key following it in the same block.
    struct Node : Links {
        uint64_t hash = 0;
        size_t keySize = 0;
        size_t bytes = 0;
        Value value{};
        char* Key() { return reinterpret_cast<char*>(this + 1); }
    };
    struct Slot {
        uint64_t hash = 0;
        Node* node = nullptr;  // nullptr: empty
    };

    static uint64_t Hash(const std::string& key) { return std::hash<std::string_view>()(key); }

    static Node* Unlink(Links* l) {
        l->prev->next = l->next;
        l->next->prev = l->prev;
        return static_cast<Node*>(l);
    }
    void LinkFront(Node* n) {
        n->prev = &head_;
        n->next = head_.next;
        head_.next->prev = n;
        head_.next = n;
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
    // Lets go of the entry used longest ago: out of the index, shifting back the entries after it that
    // probed past its slot, so that every entry stays reachable from its hash without marks.
    void Evict() {
        Node* n = Unlink(head_.prev);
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
        Free(n);
    }

    Links head_;  // head_.next: the most recently used; head_.prev: the least
    std::vector<Slot> slots_;
    size_t mask_ = 0;
    size_t count_ = 0;
    size_t maxEntries_, maxBytes_, bytes_ = 0;
};

}  // namespace gdi
}  // namespace win32
