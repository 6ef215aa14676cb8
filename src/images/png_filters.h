#pragma once

#include <cstddef>
#include <cstdint>

namespace tilomat {

// Filters a row of pixel_bytes-byte pixels (n bytes; 1, 2, 3, 4, 6 or 8 a pixel) the way PNG
// allows, against the row above it (zeros above the first row), with the filter of the usual
// choice: out[0] is the filter's type and out[1..n] the filtered bytes. trial is room for n bytes.
void filter_row_best(const uint8_t* row, const uint8_t* up, size_t n, uint8_t* trial, uint8_t* out,
                     size_t pixel_bytes = 3);

}  // namespace tilomat
