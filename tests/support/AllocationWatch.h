// Test support: what the heap is asked for while a piece of code runs, through the sanitizer runtime's
// allocation hooks (the test build always carries AddressSanitizer): the largest single block, and the
// peak of the bytes held above what was held when the code began. Readers must weigh what they allocate
// against the bytes they were given, and a save must need memory for what changed, not for the whole
// file; this is how a test sees that they do. (An address-space limit cannot tell: the sanitizer
// reserves terabytes of it at start.) Header-only; Available() is false in a build without the runtime,
// and tests then skip.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's hooks (declared here: not every compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                                          void (*free_hook)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void* p);
#endif

namespace testsupport {

class AllocationWatch {
public:
    static bool Available() {
#if defined(__SANITIZE_ADDRESS__)
        return Installed();
#else
        return false;
#endif
    }

    // The largest block requested while fn ran (0 when nothing was, or when no runtime is present).
    template <class F>
    static size_t LargestDuring(F&& fn) {
        Watch(fn);
        return Largest().load();
    }

    // The most bytes held at any moment while fn ran beyond those held when it began, on every thread
    // (blocks freed that were allocated before count against it); 0 when no runtime is present.
    template <class F>
    static size_t PeakGrowthDuring(F&& fn) {
        Watch(fn);
        return static_cast<size_t>(Peak().load());
    }

private:
    template <class F>
    static void Watch(F& fn) {
        Available();
        Largest().store(0);
        Held().store(0);
        Peak().store(0);
        Watching().store(true);
        try {
            fn();
        } catch (...) {
            Watching().store(false);
            throw;
        }
        Watching().store(false);
    }
    static std::atomic<size_t>& Largest() {
        static std::atomic<size_t> largest{0};
        return largest;
    }
    // Bytes allocated less bytes freed since the watch began (may go below 0), and its highest value.
    static std::atomic<int64_t>& Held() {
        static std::atomic<int64_t> held{0};
        return held;
    }
    static std::atomic<int64_t>& Peak() {
        static std::atomic<int64_t> peak{0};
        return peak;
    }
    static std::atomic<bool>& Watching() {
        static std::atomic<bool> watching{false};
        return watching;
    }
#if defined(__SANITIZE_ADDRESS__)
    static void OnMalloc(const volatile void*, size_t size) {
        if (!Watching().load(std::memory_order_relaxed)) return;
        size_t seen = Largest().load(std::memory_order_relaxed);
        while (size > seen && !Largest().compare_exchange_weak(seen, size)) {
        }
        const int64_t held = Held().fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
        int64_t peak = Peak().load(std::memory_order_relaxed);
        while (held > peak && !Peak().compare_exchange_weak(peak, held)) {
        }
    }
    // Called before the block is released: its size can still be asked.
    static void OnFree(const volatile void* p) {
        if (!p || !Watching().load(std::memory_order_relaxed)) return;
        Held().fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(p)));
    }
    static bool Installed() {
        static const bool installed = __sanitizer_install_malloc_and_free_hooks(&OnMalloc, &OnFree) != 0;
        return installed;
    }
#endif
};

}  // namespace testsupport
