// Blocks of memory mapped on their own, for pools that hand out their room themselves and want whole
// large pages under it.
#pragma once

#include <cstddef>

namespace win32 {

// Whether the system gives an anonymous mapping large pages when asked (transparent huge pages set to
// "always" or "madvise"); read once.
bool LargePagesOnRequest();

// `bytes` (a power of two, a multiple of the page size) of zeroed memory mapped on their own at an
// address aligned to `bytes`; with `large`, marked for large pages where the system gives them on
// request (advice: the block is the same either way). NULL when the mapping fails. Unmapped with
// munmap(block, bytes).
void* MapAlignedSlab(std::size_t bytes, bool large);

}  // namespace win32
