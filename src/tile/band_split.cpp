#include "tile/band_split.h"

#include <algorithm>
#include <thread>

#include "raster/row_bands.h"

namespace tilomat {

namespace {

constexpr int32_t kBlock = 4;              // pixels per block side
constexpr int32_t kRadius = 4;             // each box is 2 * 4 + 1 blocks wide
constexpr int32_t kBox = 2 * kRadius + 1;  // three such boxes: sigma 4.5 blocks, 18 pixels
constexpr int32_t kReach = 3 * kRadius;    // how far the three reach together, in blocks
constexpr int32_t kScale = 64;

// Where position i of a line of count lies inside it: repeated at the period, then clamped.
int32_t inside(int32_t i, int32_t count, int32_t period) {
    if (i < 0) i += period;
    if (i >= count) i -= period;
    return std::clamp(i, 0, count - 1);
}

// The block whose centre is the last at or before position at, counted from the origin.
int32_t block_before(int32_t at, int32_t origin) {
    return (at - origin - kBlock / 2) >> 2;
}

// One box blur along a line of count values step apart: out[i] is the mean of in[i .. i + 2r],
// so each pass leaves the line 2r values shorter.
void box_pass(const int16_t* in, int16_t* out, int32_t count, ptrdiff_t step) {
    int32_t sum = 0;
    for (int32_t i = 0; i < kBox - 1; ++i)
        sum += in[i * step];
    for (int32_t i = 0; i < count; ++i) {
        sum += in[(i + kBox - 1) * step];
        out[i * step] = static_cast<int16_t>((sum + kBox / 2) / kBox);
        sum -= in[i * step];
    }
}

// Three passes along each of lines lines, in place: the first values of each come out blurred.
void blur_lines(std::vector<int16_t>& v, int32_t lines, ptrdiff_t line_step, int32_t count,
                ptrdiff_t step) {
    std::vector<int16_t> spare(v.size());
    for (int32_t l = 0; l < lines; ++l) {
        for (int32_t k = 0; k < 3; ++k) {
            int16_t* line = v.data() + l * line_step + k;
            int16_t* other = spare.data() + l * line_step + k;
            box_pass(line, other, count - 2 * kRadius, step);
            box_pass(other, line, count - 4 * kRadius, step);
            box_pass(line, other, count - 6 * kRadius, step);
            for (int32_t i = 0; i < count - 6 * kRadius; ++i)
                line[i * step] = other[i * step];
        }
    }
}

}  // namespace

LowPass::LowPass(const uint8_t* pixels, int32_t stride, Size picture, Size period, const Rect& area,
                 Point origin)
    : origin_(origin) {
    if (area.width <= 0 || area.height <= 0) return;
    // The blocks the tone is read between, and those their blur reaches.
    first_ = {block_before(area.x, origin.x), block_before(area.y, origin.y)};
    columns_ = block_before(area.x + area.width - 1, origin.x) + 2 - first_.x;
    const int32_t rows = block_before(area.y + area.height - 1, origin.y) + 2 - first_.y;
    const int32_t wide = columns_ + 2 * kReach, high = rows + 2 * kReach;
    std::vector<int16_t> means(3 * static_cast<size_t>(wide) * static_cast<size_t>(high));
    const int32_t count = band_count(wide * kBlock * kBlock, high);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    run_bands(threads, count, [&](int32_t b) {
        for (int32_t j = band_start(high, b, count); j < band_start(high, b + 1, count); ++j) {
            const int32_t y0 = origin.y + (first_.y - kReach + j) * kBlock;
            for (int32_t i = 0; i < wide; ++i) {
                const int32_t x0 = origin.x + (first_.x - kReach + i) * kBlock;
                int32_t sum[3] = {};
                for (int32_t y = y0; y < y0 + kBlock; ++y) {
                    const uint8_t* row =
                        pixels +
                        static_cast<ptrdiff_t>(inside(y, picture.height, period.height)) * stride;
                    for (int32_t x = x0; x < x0 + kBlock; ++x) {
                        const uint8_t* px = row + 3 * inside(x, picture.width, period.width);
                        sum[0] += px[0], sum[1] += px[1], sum[2] += px[2];
                    }
                }
                int16_t* mean =
                    means.data() + 3 * (static_cast<size_t>(j) * static_cast<size_t>(wide) +
                                        static_cast<size_t>(i));
                for (int32_t k = 0; k < 3; ++k)
                    mean[k] = static_cast<int16_t>(sum[k] * kScale / (kBlock * kBlock));
            }
        }
    });
    // Across each row of blocks, then down each column; then keep the blocks that were asked for.
    blur_lines(means, high, 3 * wide, wide, 3);
    blur_lines(means, columns_, 3, high, 3 * static_cast<ptrdiff_t>(wide));
    blocks_.resize(3 * static_cast<size_t>(columns_) * static_cast<size_t>(rows));
    for (int32_t j = 0; j < rows; ++j) {
        std::copy_n(means.begin() + 3 * static_cast<ptrdiff_t>(j) * wide, 3 * columns_,
                    blocks_.begin() + 3 * static_cast<ptrdiff_t>(j) * columns_);
    }
}

void LowPass::row(int32_t x, int32_t y, int32_t count, float* tones) const {
    const int32_t j = block_before(y, origin_.y);
    // Block j's centre lies 1.5 pixels into it.
    const float fy = (static_cast<float>(y - origin_.y - j * kBlock) - 1.5f) / kBlock;
    const int16_t* low =
        blocks_.data() + 3 * static_cast<size_t>(j - first_.y) * static_cast<size_t>(columns_);
    const int16_t* high = low + 3 * static_cast<size_t>(columns_);
    for (int32_t n = 0; n < count; ++n) {
        const int32_t i = block_before(x + n, origin_.x);
        const float fx = (static_cast<float>(x + n - origin_.x - i * kBlock) - 1.5f) / kBlock;
        const size_t at = 3 * static_cast<size_t>(i - first_.x);
        for (size_t k = 0; k < 3; ++k) {
            const float left = low[at + k] + (high[at + k] - low[at + k]) * fy;
            const float right = low[at + 3 + k] + (high[at + 3 + k] - low[at + 3 + k]) * fy;
            tones[3 * n + static_cast<int32_t>(k)] = (left + (right - left) * fx) / kScale;
        }
    }
}

}  // namespace tilomat
