// libFuzzer entry for the two frame codings: the first three bytes choose the picture's width,
// height and output format, the rest is a palette frame and, read again, a coded mask.

#include <cstdint>
#include <vector>

#include "foundation/errors.h"
#include "raster/frame_codings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tilomat;
    if (size < 3) return 0;
    const int32_t width = 1 + data[0] % 128;
    const int32_t rows = 1 + data[1] % 64;
    const auto format = static_cast<PixelFormat>(data[2] % 3);
    const uint8_t* frame = data + 3;
    const auto frame_size = static_cast<int32_t>(size - 3);

    // Exactly the bytes the rows need, so that any write past them is caught.
    const int32_t row = stride(format, width);
    std::vector<uint8_t> pixels(static_cast<size_t>(row) * static_cast<size_t>(rows));
    try {
        unpack_indexed(format, pixels.data(), width, row, rows, frame, frame_size);
    } catch (const c_err_s&) {
    }
    const auto mask_row = static_cast<int32_t>(mask_stride(width));
    std::vector<uint8_t> mask(static_cast<size_t>(mask_row) * static_cast<size_t>(rows));
    decode_mask(mask.data(), width, mask_row, rows, frame, frame_size);
    return 0;
}
