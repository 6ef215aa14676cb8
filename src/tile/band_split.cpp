#include "tile/band_split.h"

#include <algorithm>
#include <cmath>
#include <vector>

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

// One box blur along a line of blocks, 3 channels each, in place: block i becomes the mean of
// blocks i .. i + 2r, for count blocks, so each pass leaves the line 2r blocks shorter. The three
// channels run side by side.
void box_pass(int16_t* line, int32_t count) {
    int32_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < kBox - 1; ++i) {
        for (int32_t k = 0; k < 3; ++k)
            sum[k] += line[3 * i + k];
    }
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t k = 0; k < 3; ++k) {
            sum[k] += line[3 * (i + kBox - 1) + k];
            const int16_t dropped = line[3 * i + k];
            line[3 * i + k] = static_cast<int16_t>((sum[k] + kBox / 2) / kBox);
            sum[k] -= dropped;
        }
    }
}

// Three passes along a line of count blocks, in place: the first count - 2 * kReach blocks come
// out blurred.
void blur_across(int16_t* line, int32_t count) {
    for (int32_t pass = 1; pass <= 3; ++pass)
        box_pass(line, count - 2 * kRadius * pass);
}

// One box blur down count rows of values step apart, values first to end - 1 of each row, in
// place: row i becomes the mean of rows i .. i + 2r, as box_pass makes it along each column.
void box_pass_down(int16_t* values, ptrdiff_t step, int32_t count, int32_t first, int32_t end,
                   std::vector<int32_t>& sums) {
    sums.assign(static_cast<size_t>(end - first), 0);
    int32_t* sum = sums.data() - first;
    for (int32_t i = 0; i < kBox - 1; ++i) {
        for (int32_t v = first; v < end; ++v)
            sum[v] += values[i * step + v];
    }
    for (int32_t i = 0; i < count; ++i) {
        int16_t* row = values + i * step;
        const int16_t* add = row + (kBox - 1) * step;
        for (int32_t v = first; v < end; ++v) {
            sum[v] += add[v];
            const int16_t dropped = row[v];
            row[v] = static_cast<int16_t>((sum[v] + kBox / 2) / kBox);
            sum[v] -= dropped;
        }
    }
}

// Where each of count pixels from start on along a line of the picture is read: repeated at the
// period, then clamped; and whether it was moved a period on (1), back (-1) or not at all.
struct Reach {
    std::vector<int32_t> at;
    std::vector<int8_t> moved;
};

Reach positions(int32_t start, int32_t count, int32_t length, int32_t period) {
    Reach r{std::vector<int32_t>(static_cast<size_t>(count)),
            std::vector<int8_t>(static_cast<size_t>(count))};
    for (int32_t i = 0; i < count; ++i) {
        const int32_t at = start + i;
        r.at[static_cast<size_t>(i)] = inside(at, length, period);
        r.moved[static_cast<size_t>(i)] = static_cast<int8_t>(at < 0 ? 1 : at >= length ? -1 : 0);
    }
    return r;
}

// The share of block b's pixels along a line that were moved a period on, less those moved back.
float moved_share(const Reach& r, int32_t b) {
    int32_t sum = 0;
    for (int32_t q = 0; q < kBlock; ++q)
        sum += r.moved[static_cast<size_t>(kBlock * b + q)];
    return static_cast<float>(sum) / kBlock;
}

// The mean lift of block b's pixels along a line, 3 channels, into lift.
void block_lift(const Lift& l, const Reach& r, int32_t b, float* lift) {
    std::fill_n(lift, 3, 0.0f);
    for (int32_t q = 0; q < kBlock; ++q) {
        const float* level = l.levels.data() + 3 * r.at[static_cast<size_t>(kBlock * b + q)];
        for (int32_t k = 0; k < 3; ++k)
            lift[k] += level[k] / kBlock;
    }
}

// Runs band(first, end) over rows in bands, as in_row_bands does, on at most threads threads.
template <typename Band>
void in_bands_of(int32_t rows, int32_t width, int32_t threads, Band band) {
    const int32_t count = std::min(band_count(width, rows), std::max(threads, 1));
    run_bands(count,
              [&](int32_t b) { band(band_start(rows, b, count), band_start(rows, b + 1, count)); });
}

}  // namespace

Lift band_lift(const uint8_t* pixels, int32_t stride, Size picture, Size period, const Rect& band,
               bool down) {
    const int32_t levels = down ? picture.width : picture.height;
    const int32_t lines = down ? band.height : band.width;
    Lift l{down, std::vector<float>(3 * static_cast<size_t>(levels))};
    if (lines <= 0) return l;
    const auto mean = [lines](int32_t sum) {
        return static_cast<float>(sum) / static_cast<float>(lines);
    };
    if (down) {
        // Down the band's rows at each column, a row at a time.
        const ptrdiff_t further = static_cast<ptrdiff_t>(period.height) * stride;
        in_row_bands(levels, lines, [&](int32_t first, int32_t end) {
            const size_t from = 3 * static_cast<size_t>(first), to = 3 * static_cast<size_t>(end);
            std::vector<int32_t> sums(to - from);
            for (int32_t y = band.y; y < band.y + lines; ++y) {
                const uint8_t* row = pixels + static_cast<ptrdiff_t>(y) * stride;
                for (size_t b = from; b < to; ++b)
                    sums[b - from] += row[b] - row[static_cast<ptrdiff_t>(b) + further];
            }
            for (size_t b = from; b < to; ++b)
                l.levels[b] = mean(sums[b - from]);
        });
        return l;
    }
    // Across the band's columns at each row: the row's bytes summed into kLanes sums, a whole
    // number of pixels apart, so that the loop runs on vectors; each channel's sum is then those
    // of its lanes.
    constexpr int32_t kLanes = 48;
    const ptrdiff_t further = 3 * static_cast<ptrdiff_t>(period.width);
    const int32_t bytes = 3 * lines;
    in_row_bands(levels, lines, [&](int32_t first, int32_t end) {
        for (int32_t y = first; y < end; ++y) {
            const uint8_t* p = pixels + static_cast<ptrdiff_t>(y) * stride + 3 * band.x;
            int32_t lanes[kLanes] = {};
            int32_t v = 0;
            for (; v + kLanes <= bytes; v += kLanes) {
                for (int32_t i = 0; i < kLanes; ++i)
                    lanes[i] += p[v + i] - p[v + i + further];
            }
            for (int32_t i = 0; v < bytes; ++i, ++v)
                lanes[i] += p[v] - p[v + further];
            int32_t sums[3] = {0, 0, 0};
            for (int32_t i = 0; i < kLanes; ++i)
                sums[i % 3] += lanes[i];
            for (size_t k = 0; k < 3; ++k)
                l.levels[3 * static_cast<size_t>(y) + k] = mean(sums[k]);
        }
    });
    return l;
}

LowPass::LowPass(const uint8_t* pixels, int32_t stride, Size picture, Size period, const Rect& area,
                 Point origin, const Lift& lift, int32_t threads)
    : origin_(origin) {
    if (area.width <= 0 || area.height <= 0) return;
    // The blocks the tone is read between, and those their blur reaches.
    first_ = {block_before(area.x, origin.x), block_before(area.y, origin.y)};
    const int32_t columns = block_before(area.x + area.width - 1, origin.x) + 2 - first_.x;
    const int32_t rows = block_before(area.y + area.height - 1, origin.y) + 2 - first_.y;
    const int32_t wide = columns + 2 * kReach, high = rows + 2 * kReach;
    const int32_t start_x = origin.x + (first_.x - kReach) * kBlock;
    const Reach across = positions(start_x, wide * kBlock, picture.width, period.width);
    const Reach down_reach = positions(origin.y + (first_.y - kReach) * kBlock, high * kBlock,
                                       picture.height, period.height);
    const std::vector<int32_t>&xs = across.at, &ys = down_reach.at;
    // What each block of a row is lifted by: its share moved across the period along the row
    // times the row's lift, or the share of the block row times the lift of its columns.
    const bool lifted = !lift.levels.empty();
    std::vector<float> lift_of(lifted ? static_cast<size_t>(3 * wide) : 0);
    for (int32_t b = 0; lifted && b < wide; ++b) {
        float* to = lift_of.data() + 3 * b;
        if (lift.down) {
            block_lift(lift, across, b, to);
        } else {
            std::fill_n(to, 3, moved_share(across, b));
        }
    }
    // The pixels from -start_x to the picture's width are read where they lie, all in a row.
    const int32_t from = std::clamp(-start_x, 0, wide * kBlock);
    const int32_t to = std::clamp(picture.width - start_x, from, wide * kBlock);
    // The block means, each row of them blurred across as soon as it is made.
    line_ = 3 * wide;
    const ptrdiff_t line = line_;
    count_ = static_cast<size_t>(line) * static_cast<size_t>(high);
    blocks_ = std::make_unique_for_overwrite<int16_t[]>(count_);
    in_bands_of(high, wide * kBlock * kBlock, threads, [&](int32_t first, int32_t end) {
        std::vector<uint16_t> down(static_cast<size_t>(line * kBlock));
        for (int32_t j = first; j < end; ++j) {
            // Down each pixel column of the block row, then across each block.
            const uint8_t* row[kBlock];
            for (int32_t q = 0; q < kBlock; ++q)
                row[q] = pixels +
                         static_cast<ptrdiff_t>(ys[static_cast<size_t>(kBlock * j + q)]) * stride;
            const auto one_by_one = [&](int32_t x0, int32_t x1) {
                for (ptrdiff_t b = 3 * x0; b < 3 * x1; ++b) {
                    const ptrdiff_t at = 3 * xs[static_cast<size_t>(b / 3)] + b % 3;
                    down[static_cast<size_t>(b)] =
                        static_cast<uint16_t>(row[0][at] + row[1][at] + row[2][at] + row[3][at]);
                }
            };
            one_by_one(0, from);
            const ptrdiff_t shift = 3 * static_cast<ptrdiff_t>(start_x);
            for (ptrdiff_t b = 3 * from; b < 3 * to; ++b) {
                down[static_cast<size_t>(b)] = static_cast<uint16_t>(
                    row[0][shift + b] + row[1][shift + b] + row[2][shift + b] + row[3][shift + b]);
            }
            one_by_one(to, wide * kBlock);
            float row_lift[3] = {0, 0, 0};
            if (lifted && lift.down) {
                std::fill_n(row_lift, 3, moved_share(down_reach, j));
            } else if (lifted) {
                block_lift(lift, down_reach, j, row_lift);
            }
            // Each block's mean, 64 times the pixels', then its lift where it has one: most
            // blocks lie inside the picture along one axis or the other, and have none.
            int16_t* mean = blocks_.get() + j * line;
            for (int32_t b = 0; b < wide; ++b) {
                const uint16_t* column = down.data() + 3 * kBlock * b;
                for (int32_t k = 0; k < 3; ++k) {
                    mean[3 * b + k] = static_cast<int16_t>(
                        (column[k] + column[k + 3] + column[k + 6] + column[k + 9]) * kScale /
                        (kBlock * kBlock));
                }
            }
            const bool row_lifted =
                lifted && (row_lift[0] != 0 || row_lift[1] != 0 || row_lift[2] != 0);
            for (ptrdiff_t v = 0; row_lifted && v < line; ++v) {
                const float raised = lift_of[static_cast<size_t>(v)] * row_lift[v % 3] * kScale;
                if (raised == 0) continue;
                mean[v] = static_cast<int16_t>(
                    std::clamp(mean[v] + static_cast<int32_t>(std::lround(raised)), -32767, 32767));
            }
            blur_across(mean, wide);
        }
    });
    // Then down the blocks that were asked for: they end in the first rows and columns.
    in_bands_of(3 * columns, high, threads, [&](int32_t first, int32_t end) {
        std::vector<int32_t> sums;
        for (int32_t pass = 1; pass <= 3; ++pass)
            box_pass_down(blocks_.get(), line, high - 2 * kRadius * pass, first, end, sums);
    });
}

void LowPass::row(int32_t x, int32_t y, int32_t count, float* tones) const {
    if (count <= 0) return;
    const int32_t j = block_before(y, origin_.y);
    // Block j's centre lies 1.5 pixels into it.
    const float fy = (static_cast<float>(y - origin_.y - j * kBlock) - 1.5f) / kBlock;
    const int32_t from_centre = x - origin_.x - kBlock / 2;
    const int32_t phase = from_centre & (kBlock - 1);
    const int16_t* low = blocks_.get() + 3 * ((from_centre >> 2) - first_.x) +
                         static_cast<ptrdiff_t>(j - first_.y) * line_;
    const int16_t* high = low + line_;
    float left[3], right[3];
    const auto centre = [fy](const int16_t* low, const int16_t* high, float* tone) {
        for (int32_t k = 0; k < 3; ++k)
            tone[k] = low[k] + (high[k] - low[k]) * fy;
    };
    centre(low, high, left);
    centre(low + 3, high + 3, right);
    // Each pixel lies between the centres of blocks i and i + 1, a quarter of a block past the
    // last one at or before it for each pixel further: (phase + 0.5) / 4 of the way.
    constexpr float kWay[kBlock] = {0.125f, 0.375f, 0.625f, 0.875f};
    const auto between = [&](int32_t q, float* tone) {
        for (int32_t k = 0; k < 3; ++k)
            tone[k] = (left[k] + (right[k] - left[k]) * kWay[q]) / kScale;
    };
    const auto next = [&] {
        low += 3, high += 3;
        std::copy_n(right, 3, left);
        centre(low + 3, high + 3, right);
    };
    // The first block's pixels from phase on, then whole blocks, then the last one's first.
    int32_t n = std::min(kBlock - phase, count);
    for (int32_t q = phase; q < phase + n; ++q, tones += 3)
        between(q, tones);
    for (; n + kBlock <= count; n += kBlock, tones += 3 * kBlock) {
        next();
        for (int32_t q = 0; q < kBlock; ++q)
            between(q, tones + 3 * q);
    }
    if (n == count) return;
    next();
    for (int32_t q = 0; n < count; ++q, ++n, tones += 3)
        between(q, tones);
}

void LowPass::subtract(const LowPass& other) {
    for (size_t i = 0; i < count_; ++i)
        blocks_[i] = static_cast<int16_t>(blocks_[i] - other.blocks_[i]);
}

}  // namespace tilomat
