#include "vector/ScratchMemory.h"

#include <new>

namespace scratch {

namespace {

const std::size_t kSmallest = std::size_t(64) << 10;  // below this, the ordinary allocator serves
const std::size_t kKept = std::size_t(64) << 20;      // at most this much kept a thread
const int kClasses = 4 * 64;

// The size class of a request of at least kSmallest bytes: 4 k + j stands for 2^k (4 + j) / 4 bytes.
int ClassOf(std::size_t bytes) {
    int k = 0;
    while (k < 63 && (std::size_t(1) << (k + 1)) <= bytes) ++k;
    const std::size_t base = std::size_t(1) << k, quarter = base / 4;
    const std::size_t j = (bytes - base + quarter - 1) / quarter;
    return j == 4 ? 4 * (k + 1) : 4 * k + static_cast<int>(j);
}
std::size_t SizeOf(int c) { return (std::size_t(1) << (c / 4)) / 4 * (4 + c % 4); }

class Cache {
public:
    ~Cache() {
        for (std::vector<void*>& blocks : free_)
            for (void* p : blocks) ::operator delete(p);
    }
    void* Take(int c) {
        std::vector<void*>& blocks = free_[c];
        if (blocks.empty()) return nullptr;
        void* p = blocks.back();
        blocks.pop_back();
        kept_ -= SizeOf(c);
        return p;
    }
    // Whether the block is kept (else the caller frees it).
    bool Keep(void* p, int c) noexcept {
        if (kept_ + SizeOf(c) > kKept) return false;
        try {
            free_[c].push_back(p);
        } catch (...) {
            return false;
        }
        kept_ += SizeOf(c);
        return true;
    }

private:
    std::vector<void*> free_[kClasses];
    std::size_t kept_ = 0;
};

thread_local Cache cache;

}  // namespace

void* Take(std::size_t bytes) {
    if (bytes < kSmallest) return ::operator new(bytes);
    const int c = ClassOf(bytes);
    if (c >= kClasses - 4) throw std::bad_alloc();
    if (void* p = cache.Take(c)) return p;
    return ::operator new(SizeOf(c));
}

void Give(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    if (bytes < kSmallest || !cache.Keep(block, ClassOf(bytes))) ::operator delete(block);
}

}  // namespace scratch
