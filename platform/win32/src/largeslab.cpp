/*
 * Maps anonymous memory aligned to its own size. When the kernel's transparent huge page setting
 * allows it, the mapping is advised to use huge pages. That setting is read once per process and
 * cached.
 */
#include "win32/largeslab.h"

#include <sys/mman.h>

#include <cstdint>
#include <fstream>
#include <string>

namespace win32 {

bool LargePagesOnRequest() {
#ifdef MADV_HUGEPAGE
    // The bracketed word marks the active mode; a missing file yields an empty line and false.
    static const bool on = [] {
        std::ifstream f("/sys/kernel/mm/transparent_hugepage/enabled");
        std::string modes;
        std::getline(f, modes);
        return modes.find("[always]") != std::string::npos || modes.find("[madvise]") != std::string::npos;
    }();
    return on;
#else
    return false;
#endif
}

void* MapAlignedSlab(std::size_t bytes, bool large) {
    // Twice the size mapped, then the parts before and after the aligned block given back.
    void* raw = ::mmap(nullptr, 2 * bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const std::uintptr_t from = reinterpret_cast<std::uintptr_t>(raw), to = from + 2 * bytes;
    // bytes must be a power of two. With bytes 0x200000 and a mapping at 0x7f0000100000, at rounds
    // up to 0x7f0000200000 and 0x100000 is unmapped on each side.
    const std::uintptr_t at = (from + bytes - 1) & ~static_cast<std::uintptr_t>(bytes - 1);
    if (at > from) ::munmap(raw, at - from);
    if (to > at + bytes) ::munmap(reinterpret_cast<void*>(at + bytes), to - at - bytes);
#ifdef MADV_HUGEPAGE
    if (large && LargePagesOnRequest()) ::madvise(reinterpret_cast<void*>(at), bytes, MADV_HUGEPAGE);
#else
    (void)large;
#endif
    return reinterpret_cast<void*>(at);
}

}  // namespace win32
