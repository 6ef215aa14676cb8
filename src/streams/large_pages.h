#pragma once

#include <cstddef>

namespace tilomat {

// Asks the kernel to back the whole pages within bytes at p with large pages, so that filling a
// big buffer costs a few page faults instead of one per 4 KiB. Only advice: it does nothing for
// small buffers, and a kernel may decline it.
void advise_large_pages(void* p, size_t bytes);

}  // namespace tilomat
