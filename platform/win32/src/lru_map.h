// A map that keeps what was used last. Private to win32.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <string_view>
#include <unordered_map>

namespace win32 {
namespace gdi {

// A map from byte-string keys to values that, past a count of entries or of bytes, lets go of the
// entries used longest ago. Values stay where they are until their entry goes.
template <class Value>
class LruMap {
public:
    LruMap(size_t maxEntries, size_t maxBytes) : maxEntries_(maxEntries), maxBytes_(maxBytes) {}

    // The value kept under the key, now the most recently used; nullptr when there is none.
    Value* Find(const std::string& key) {
        auto it = index_.find(std::string_view(key));
        if (it == index_.end()) return nullptr;
        order_.splice(order_.begin(), order_, it->second);
        return &it->second->value;
    }
    // A new default value under a key that has none, after letting go of the entries used longest ago
    // while the map is full. `bytes` is what the entry will hold (ChargeFront can add more later).
    Value& Add(const std::string& key, size_t bytes) {
        while (!order_.empty() && (order_.size() >= maxEntries_ || bytes_ + bytes > maxBytes_)) {
            index_.erase(std::string_view(order_.back().key));
            bytes_ -= order_.back().bytes;
            order_.pop_back();
        }
        order_.emplace_front();
        Node& n = order_.front();
        n.key = key;
        n.bytes = bytes + key.size() + sizeof(Node);
        bytes_ += n.bytes;
        index_.emplace(std::string_view(n.key), order_.begin());
        return n.value;
    }
    // Adds bytes to the most recently added or found entry.
    void ChargeFront(size_t bytes) {
        if (order_.empty()) return;
        order_.front().bytes += bytes;
        bytes_ += bytes;
    }
    size_t size() const { return order_.size(); }
    size_t bytes() const { return bytes_; }

private:
    struct Node {
        std::string key;
        size_t bytes = 0;
        Value value;
    };
    std::list<Node> order_;  // most recently used first
    std::unordered_map<std::string_view, typename std::list<Node>::iterator> index_;
    size_t maxEntries_, maxBytes_, bytes_ = 0;
};

}  // namespace gdi
}  // namespace win32
