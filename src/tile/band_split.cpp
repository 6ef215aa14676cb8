#include "tile/band_split.h"

#include <algorithm>
#include <thread>

#include "raster/row_bands.h"

namespace tilomat {

namespace {

constexpr int32_t kRadius = 16;            // each box is 2 * 16 + 1 pixels wide
constexpr int32_t kBox = 2 * kRadius + 1;  // three such boxes make a Gaussian of sigma 16.5
constexpr int32_t kReach = 3 * kRadius;    // how far the three reach together

// Where position i of a line of count lies inside it: repeated at the period, then clamped.
int32_t inside(int32_t i, int32_t count, int32_t period) {
    if (i < 0) i += period;
    if (i >= count) i -= period;
    return std::clamp(i, 0, count - 1);
}

int16_t box_mean(int32_t sum) {
    return static_cast<int16_t>((sum + kBox / 2) / kBox);
}

// One box blur along a line of count values step apart: out[i] is the mean of in[i .. i + 2r],
// so each pass leaves the line 2r values shorter.
void box_pass(const int16_t* in, int16_t* out, int32_t count, int32_t step) {
    int32_t sum = 0;
    for (int32_t i = 0; i < kBox - 1; ++i)
        sum += in[i * step];
    for (int32_t i = 0; i < count; ++i) {
        sum += in[(i + kBox - 1) * step];
        out[i * step] = box_mean(sum);
        sum -= in[i * step];
    }
}

// The three passes across one row: from the picture's pixels at columns area.x - reach to
// area.x + area.width + reach, into area.width values.
void blur_row(const uint8_t* row, int32_t width, int32_t period, const Rect& area,
              std::vector<int16_t>& line, std::vector<int16_t>& spare, int16_t* out) {
    const int32_t count = area.width + 2 * kReach;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t x = inside(area.x - kReach + i, width, period);
        for (int32_t k = 0; k < 3; ++k)
            line[static_cast<size_t>(3 * i + k)] = static_cast<int16_t>(
                row[3 * static_cast<size_t>(x) + static_cast<size_t>(k)] * LowPass::kScale);
    }
    for (int32_t k = 0; k < 3; ++k) {
        box_pass(line.data() + k, spare.data() + k, count - 2 * kRadius, 3);
        box_pass(spare.data() + k, line.data() + k, count - 4 * kRadius, 3);
        box_pass(line.data() + k, out + k, area.width, 3);
    }
}

// One box blur down whole rows of the values in columns [first, end): out row i is the mean of
// in rows i to i + 2r.
void box_pass_down(const std::vector<int16_t>& in, std::vector<int16_t>& out, int32_t rows,
                   size_t row_length, size_t first, size_t end, std::vector<int32_t>& sums) {
    std::fill(sums.begin() + static_cast<ptrdiff_t>(first),
              sums.begin() + static_cast<ptrdiff_t>(end), 0);
    for (int32_t i = 0; i < kBox - 1; ++i) {
        const int16_t* row = in.data() + static_cast<size_t>(i) * row_length;
        for (size_t c = first; c < end; ++c)
            sums[c] += row[c];
    }
    for (int32_t i = 0; i < rows; ++i) {
        const int16_t* add = in.data() + static_cast<size_t>(i + kBox - 1) * row_length;
        const int16_t* drop = in.data() + static_cast<size_t>(i) * row_length;
        int16_t* row = out.data() + static_cast<size_t>(i) * row_length;
        for (size_t c = first; c < end; ++c) {
            sums[c] += add[c];
            row[c] = box_mean(sums[c]);
            sums[c] -= drop[c];
        }
    }
}

}  // namespace

LowPass::LowPass(const uint8_t* pixels, int32_t stride, Size picture, Size period, const Rect& area)
    : area_(area) {
    if (area.width <= 0 || area.height <= 0) return;
    const size_t row_length = 3 * static_cast<size_t>(area.width);
    const int32_t rows = area.height + 2 * kReach;
    // Across: every row the three passes down need.
    std::vector<int16_t> across(static_cast<size_t>(rows) * row_length);
    {
        const int32_t count = band_count(area.width, rows);
        std::vector<std::thread> threads;
        threads.reserve(static_cast<size_t>(count));
        run_bands(threads, count, [&](int32_t b) {
            const size_t line_length = row_length + 6 * static_cast<size_t>(kReach);
            std::vector<int16_t> line(line_length), spare(line_length);
            for (int32_t i = band_start(rows, b, count); i < band_start(rows, b + 1, count); ++i) {
                const int32_t y = inside(area.y - kReach + i, picture.height, period.height);
                blur_row(pixels + static_cast<ptrdiff_t>(y) * stride, picture.width, period.width,
                         area, line, spare, across.data() + static_cast<size_t>(i) * row_length);
            }
        });
    }
    // Down: bands of columns, each through the three passes.
    std::vector<int16_t> once(static_cast<size_t>(rows - 2 * kRadius) * row_length);
    values_.resize(static_cast<size_t>(area.height) * row_length);
    const int32_t count = band_count(rows, area.width);
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(count));
    run_bands(threads, count, [&](int32_t b) {
        const size_t first = 3 * static_cast<size_t>(band_start(area.width, b, count));
        const size_t end = 3 * static_cast<size_t>(band_start(area.width, b + 1, count));
        std::vector<int32_t> sums(row_length);
        box_pass_down(across, once, rows - 2 * kRadius, row_length, first, end, sums);
        box_pass_down(once, across, rows - 4 * kRadius, row_length, first, end, sums);
        box_pass_down(across, values_, area.height, row_length, first, end, sums);
    });
}

}  // namespace tilomat
