#pragma once

#include <cstdint>

namespace tilomat {

// Bytes of one row of a 1-bit transparency mask: width bits, padded to a multiple of 4 bytes.
inline int64_t mask_stride(int32_t width) {
    return ((int64_t{width} + 7) / 8 + 3) & ~int64_t{3};
}

}  // namespace tilomat
