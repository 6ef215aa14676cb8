#include "tile/band_split.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

#include "raster/row_bands.h"

namespace tilomat {

namespace {

constexpr int32_t kBlock = 4;              // pixels per block side
constexpr int32_t kRadius = 4;             // each box is 2 * 4 + 1 blocks wide
constexpr int32_t kBox = 2 * kRadius + 1;  // three such boxes: sigma 4.5 blocks, 18 pixels
constexpr int32_t kReach = 3 * kRadius;    // how far the three reach together, in blocks
constexpr int32_t kScale = 64;
// The blocks reach kReach beyond those the area's pixels lie between, and those start up to a
// block and a half outside it.
static_assert(kToneReach >= (kReach + 2) * kBlock);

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

// The nearest whole number to a box's sum over its width, halves up, for sums of either sign: a
// tone less another is as often below nought as above, and a quotient cut towards nought would
// lean its blur towards nought. Sums of B blocks are raised by a multiple of the width that makes
// them positive, so that the division still runs on vectors.
template <typename B>
int32_t box_mean(int32_t sum) {
    constexpr int32_t kRaise = sizeof(B) == 2 ? 1 << 15 : 1 << 26;
    return (sum + kBox / 2 + kBox * kRaise) / kBox - kRaise;
}

// One box blur along a line of blocks, C channels each, in place: block i becomes the mean of
// blocks i .. i + 2r, for count blocks, so each pass leaves the line 2r blocks shorter. The
// channels run side by side.
template <int C, typename B>
void box_pass(B* line, int32_t count) {
    int32_t sum[C] = {};
    for (int32_t i = 0; i < kBox - 1; ++i) {
        for (int32_t k = 0; k < C; ++k)
            sum[k] += line[C * i + k];
    }
    for (int32_t i = 0; i < count; ++i) {
        for (int32_t k = 0; k < C; ++k) {
            sum[k] += line[C * (i + kBox - 1) + k];
            const B dropped = line[C * i + k];
            line[C * i + k] = static_cast<B>(box_mean<B>(sum[k]));
            sum[k] -= dropped;
        }
    }
}

// Three passes along a line of count blocks, in place: the first count - 2 * kReach blocks come
// out blurred.
template <int C, typename B>
void blur_across(B* line, int32_t count) {
    for (int32_t pass = 1; pass <= 3; ++pass)
        box_pass<C>(line, count - 2 * kRadius * pass);
}

// One box blur down count rows of values step apart, values first to end - 1 of each row, in
// place: row i becomes the mean of rows i .. i + 2r, as box_pass makes it along each column.
template <typename B>
void box_pass_down(B* values, ptrdiff_t step, int32_t count, int32_t first, int32_t end,
                   std::vector<int32_t>& sums) {
    sums.assign(static_cast<size_t>(end - first), 0);
    int32_t* sum = sums.data() - first;
    for (int32_t i = 0; i < kBox - 1; ++i) {
        for (int32_t v = first; v < end; ++v)
            sum[v] += values[i * step + v];
    }
    for (int32_t i = 0; i < count; ++i) {
        B* row = values + i * step;
        const B* add = row + (kBox - 1) * step;
        for (int32_t v = first; v < end; ++v) {
            sum[v] += add[v];
            const B dropped = row[v];
            row[v] = static_cast<B>(box_mean<B>(sum[v]));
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

// The mean lift of block b's pixels along a line, C channels, into lift.
template <int C>
void block_lift(const Lift& l, const Reach& r, int32_t b, float* lift) {
    std::fill_n(lift, C, 0.0f);
    for (int32_t q = 0; q < kBlock; ++q) {
        const float* level = l.levels.data() + C * r.at[static_cast<size_t>(kBlock * b + q)];
        for (int32_t k = 0; k < C; ++k)
            lift[k] += level[k] / kBlock;
    }
}

// Where the pixels of a copy of a part's blocks are read, from its first block's top left corner
// at start on: wide by high blocks, each position repeated at the period, then clamped.
struct CopyReach {
    CopyReach(Point start, int32_t wide, int32_t high, Size picture, Size period)
        : across(positions(start.x, wide * kBlock, picture.width, period.width)),
          down(positions(start.y, high * kBlock, picture.height, period.height)),
          start_x(start.x),
          start_y(start.y),
          // The pixels from -start.x to the picture's width are read where they lie, in a row.
          from(std::clamp(-start.x, 0, wide * kBlock)),
          to(std::clamp(picture.width - start.x, from, wide * kBlock)) {}

    // The sums down each pixel column of block row j, C samples a pixel.
    template <int C, typename T, typename Down>
    void sum_down(const T* pixels, ptrdiff_t stride, int32_t j, Down* sums) const {
        const T* row[kBlock];
        for (int32_t q = 0; q < kBlock; ++q) {
            row[q] = pixels +
                     static_cast<ptrdiff_t>(down.at[static_cast<size_t>(kBlock * j + q)]) * stride;
        }
        const auto one_by_one = [&](int32_t x0, int32_t x1) {
            for (ptrdiff_t b = C * x0; b < C * x1; ++b) {
                const ptrdiff_t at = C * across.at[static_cast<size_t>(b / C)] + b % C;
                sums[b] = static_cast<Down>(row[0][at] + row[1][at] + row[2][at] + row[3][at]);
            }
        };
        one_by_one(0, from);
        const ptrdiff_t shift = C * static_cast<ptrdiff_t>(start_x);
        for (ptrdiff_t b = C * from; b < C * to; ++b) {
            sums[b] = static_cast<Down>(row[0][shift + b] + row[1][shift + b] + row[2][shift + b] +
                                        row[3][shift + b]);
        }
        one_by_one(to, static_cast<int32_t>(across.at.size()));
    }

    Reach across, down;
    int32_t start_x, start_y, from, to;
};

// The light of one row across a band: the mean, a channel, of samples samples from p on less
// those further samples on. Summed into kLanes sums a whole number of pixels apart, so that the
// loop runs on vectors; each channel's sum is then those of its lanes.
template <int C, typename T>
void light_across(const T* p, ptrdiff_t further, int32_t samples, float* level) {
    // Sums of 16-bit samples across a wide band outgrow 32 bits.
    using Sum = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    constexpr int32_t kLanes = 48;
    static_assert(kLanes % C == 0);
    Sum lanes[kLanes] = {};
    int32_t v = 0;
    for (; v + kLanes <= samples; v += kLanes) {
        for (int32_t i = 0; i < kLanes; ++i)
            lanes[i] += p[v + i] - p[v + i + further];
    }
    for (int32_t i = 0; v < samples; ++i, ++v)
        lanes[i] += p[v] - p[v + further];
    Sum sums[C] = {};
    for (int32_t i = 0; i < kLanes; ++i)
        sums[i % C] += lanes[i];
    for (int32_t k = 0; k < C; ++k)
        level[k] = static_cast<float>(sums[k]) / static_cast<float>(samples / C);
}

// Runs band(first, end) over rows in bands, as in_row_bands does, on at most threads threads.
template <typename Band>
void in_bands_of(int32_t rows, int32_t width, int32_t threads, Band band) {
    const int32_t count = std::min(band_count(width, rows), std::max(threads, 1));
    run_bands(count,
              [&](int32_t b) { band(band_start(rows, b, count), band_start(rows, b + 1, count)); });
}

}  // namespace

template <int C, typename T>
Lift band_lift_down(const T* pixels, ptrdiff_t stride, Size picture, Size period,
                    const Rect& band) {
    // Sums of 16-bit samples across a wide band outgrow 32 bits.
    using Sum = std::conditional_t<sizeof(T) == 1, int32_t, int64_t>;
    const int32_t lines = band.height;
    Lift l{true, std::vector<float>(C * static_cast<size_t>(picture.width))};
    if (lines <= 0) return l;
    // Down the band's rows at each column, a row at a time.
    const ptrdiff_t further = static_cast<ptrdiff_t>(period.height) * stride;
    in_row_bands(picture.width, lines, [&](int32_t first, int32_t end) {
        const size_t from = C * static_cast<size_t>(first), to = C * static_cast<size_t>(end);
        std::vector<Sum> sums(to - from);
        for (int32_t y = band.y; y < band.y + lines; ++y) {
            const T* row = pixels + static_cast<ptrdiff_t>(y) * stride;
            for (size_t b = from; b < to; ++b)
                sums[b - from] += row[b] - row[static_cast<ptrdiff_t>(b) + further];
        }
        for (size_t b = from; b < to; ++b)
            l.levels[b] = static_cast<float>(sums[b - from]) / static_cast<float>(lines);
    });
    return l;
}

template <typename T, int C>
LowPassOf<T, C>::LowPassOf(const T* pixels, ptrdiff_t stride, Size picture, Size period,
                           const Rect& area, Point origin, const Lift& lift, int32_t threads,
                           ToneOfPart part)
    : origin_(origin) {
    make(pixels, stride, picture, period, area, lift, threads, part, nullptr, nullptr);
}

template <typename T, int C>
LowPassOf<T, C>::LowPassOf(const T* pixels, ptrdiff_t stride, Size picture, Size period,
                           const Rect& area, Point origin, const Rect& lift_band, Lift& lift,
                           int32_t threads)
    : origin_(origin) {
    lift = Lift{false, std::vector<float>(C * static_cast<size_t>(picture.height))};
    make(pixels, stride, picture, period, area, lift, threads, ToneOfPart::LessFurther, &lift_band,
         &lift);
}

template <typename T, int C>
void LowPassOf<T, C>::make(const T* pixels, ptrdiff_t stride, Size picture, Size period,
                           const Rect& area, const Lift& lift, int32_t threads, ToneOfPart part,
                           const Rect* lift_band, Lift* found) {
    const Point origin = origin_;
    // Four 16-bit samples outgrow 16 bits; a difference of sums is signed.
    using Down = std::conditional_t<sizeof(T) == 1, int16_t, int32_t>;
    if (area.width <= 0 || area.height <= 0) return;
    // The blocks the tone is read between, and those their blur reaches.
    first_ = {block_before(area.x, origin.x), block_before(area.y, origin.y)};
    const int32_t columns = block_before(area.x + area.width - 1, origin.x) + 2 - first_.x;
    const int32_t rows = block_before(area.y + area.height - 1, origin.y) + 2 - first_.y;
    const int32_t wide = columns + 2 * kReach, high = rows + 2 * kReach;
    const Point start{origin.x + (first_.x - kReach) * kBlock,
                      origin.y + (first_.y - kReach) * kBlock};
    // The part, and the one further on that it is less when it is: each read where it lies, or
    // repeated at the period.
    const bool less = part == ToneOfPart::LessFurther;
    const Point further = !less       ? Point{0, 0}
                          : lift.down ? Point{0, period.height}
                                      : Point{period.width, 0};
    const CopyReach own(start, wide, high, picture, period);
    const std::optional<CopyReach> far =
        less ? std::optional<CopyReach>(std::in_place,
                                        Point{start.x + further.x, start.y + further.y}, wide, high,
                                        picture, period)
             : std::nullopt;
    // What each block of a row is lifted by: its share moved across the period along the row
    // times the row's lift, or the share of the block row times the lift of its columns; less
    // the same of the part further on, which lies across from it along one axis only.
    const bool lifted = !lift.levels.empty();
    const auto share = [&](const Reach CopyReach::*axis, int32_t b) {
        return moved_share(own.*axis, b) - (far ? moved_share((*far).*axis, b) : 0.0f);
    };
    std::vector<float> lift_of(lifted ? static_cast<size_t>(C * wide) : 0);
    for (int32_t b = 0; lifted && b < wide; ++b) {
        float* to = lift_of.data() + C * b;
        if (lift.down) {
            block_lift<C>(lift, own.across, b, to);
        } else {
            std::fill_n(to, C, share(&CopyReach::across, b));
        }
    }
    // The block means, each row of them blurred across as soon as it is made.
    line_ = C * wide;
    const ptrdiff_t line = line_;
    count_ = static_cast<size_t>(line) * static_cast<size_t>(high);
    blocks_ = std::make_unique_for_overwrite<Block[]>(count_);
    in_bands_of(high, wide * kBlock * kBlock, threads, [&](int32_t first, int32_t end) {
        std::vector<Down> down(static_cast<size_t>(line * kBlock));
        std::vector<Down> down_far(far ? down.size() : 0);
        for (int32_t j = first; j < end; ++j) {
            own.sum_down<C>(pixels, stride, j, down.data());
            if (far) {
                far->sum_down<C>(pixels, stride, j, down_far.data());
                for (size_t v = 0; v < down.size(); ++v)
                    down[v] = static_cast<Down>(down[v] - down_far[v]);
            }
            float row_lift[C] = {};
            if (lifted && lift.down) {
                std::fill_n(row_lift, C, share(&CopyReach::down, j));
            } else if (found != nullptr) {
                // The light across the band of the block row's own rows, found here; each row of
                // the picture is kept by the block row that reads it where it lies.
                for (int32_t q = 0; q < kBlock; ++q) {
                    const int32_t at = kBlock * j + q;
                    const int32_t y = own.down.at[static_cast<size_t>(at)];
                    float level[C];
                    light_across<C>(pixels + static_cast<ptrdiff_t>(y) * stride + C * lift_band->x,
                                    C * static_cast<ptrdiff_t>(period.width), C * lift_band->width,
                                    level);
                    for (int32_t k = 0; k < C; ++k)
                        row_lift[k] += level[k] / kBlock;
                    if (own.start_y + at == y) {
                        std::copy_n(level, C, found->levels.data() + C * static_cast<size_t>(y));
                    }
                }
            } else if (lifted) {
                block_lift<C>(lift, own.down, j, row_lift);
            }
            // Each block's mean, 64 times the pixels', then its lift where it has one: most
            // blocks lie inside the picture along one axis or the other, and have none.
            Block* mean = blocks_.get() + j * line;
            for (int32_t b = 0; b < wide; ++b) {
                const Down* column = down.data() + C * kBlock * b;
                for (int32_t k = 0; k < C; ++k) {
                    mean[C * b + k] = static_cast<Block>(
                        (column[k] + column[k + C] + column[k + 2 * C] + column[k + 3 * C]) *
                        kScale / (kBlock * kBlock));
                }
            }
            const bool row_lifted =
                lifted && std::any_of(row_lift, row_lift + C, [](float v) { return v != 0; });
            // Kept within what a block holds, with room for the blur's sums.
            constexpr int32_t kMost = sizeof(Block) == 2 ? 32767 : 1 << 26;
            for (ptrdiff_t v = 0; row_lifted && v < line; ++v) {
                const float raised = lift_of[static_cast<size_t>(v)] * row_lift[v % C] * kScale;
                if (raised == 0) continue;
                mean[v] = static_cast<Block>(
                    std::clamp(mean[v] + static_cast<int32_t>(std::lround(raised)), -kMost, kMost));
            }
            blur_across<C>(mean, wide);
        }
    });
    // Then down the blocks that were asked for: they end in the first rows and columns.
    in_bands_of(C * columns, high, threads, [&](int32_t first, int32_t end) {
        std::vector<int32_t> sums;
        for (int32_t pass = 1; pass <= 3; ++pass)
            box_pass_down(blocks_.get(), line, high - 2 * kRadius * pass, first, end, sums);
    });
}

template <typename T, int C>
void LowPassOf<T, C>::row(int32_t x, int32_t y, int32_t count, float* tones) const {
    if (count <= 0) return;
    const int32_t j = block_before(y, origin_.y);
    // Block j's centre lies 1.5 pixels into it.
    const float fy = (static_cast<float>(y - origin_.y - j * kBlock) - 1.5f) / kBlock;
    const int32_t from_centre = x - origin_.x - kBlock / 2;
    const int32_t phase = from_centre & (kBlock - 1);
    const Block* low = blocks_.get() + C * ((from_centre >> 2) - first_.x) +
                       static_cast<ptrdiff_t>(j - first_.y) * line_;
    const Block* high = low + line_;
    // Each pixel lies between the centres of blocks i and i + 1, a quarter of a block past the
    // last one at or before it for each pixel further: (phase + 0.5) / 4 of the way. Pixel p is
    // at s = phase + p quarters from the first centre. The centres are read between the two
    // block rows a run of blocks at a time, then the pixels between them, the four of each
    // whole block at once: flat loops, so that they run on vectors.
    constexpr float kWay[kBlock] = {0.125f, 0.375f, 0.625f, 0.875f};
    constexpr int32_t kRun = 64;
    float centre[C * (kRun + 1)], rise[C * kRun];
    const int32_t last = phase + count;
    for (int32_t run = 0; kBlock * run < last; run += kRun) {
        const int32_t from = std::max(kBlock * run, phase);
        const int32_t to = std::min(kBlock * (run + kRun), last);
        const int32_t centres = ((to - 1) >> 2) - run + 2;
        const Block* above = low + C * run;
        const Block* below = high + C * run;
        for (int32_t v = 0; v < C * centres; ++v) {
            centre[v] = static_cast<float>(above[v]) + static_cast<float>(below[v] - above[v]) * fy;
        }
        // In pixel values: a scale by a power of two rounds nothing.
        for (int32_t v = 0; v < C * (centres - 1); ++v)
            rise[v] = (centre[v + C] - centre[v]) / kScale;
        for (int32_t v = 0; v < C * centres; ++v)
            centre[v] /= kScale;
        const auto one = [&](int32_t at) {
            const int32_t i = C * ((at >> 2) - run);
            for (int32_t k = 0; k < C; ++k)
                tones[k] = centre[i + k] + rise[i + k] * kWay[at & (kBlock - 1)];
            tones += C;
        };
        int32_t at = from;
        for (; at < to && (at & (kBlock - 1)) != 0; ++at)
            one(at);
        const int32_t whole = (to - at) >> 2;
        const float* const c = centre + C * ((at >> 2) - run);
        const float* const r = rise + C * ((at >> 2) - run);
        for (int32_t b = 0; b < whole; ++b) {
            for (int32_t q = 0; q < kBlock; ++q) {
                for (int32_t k = 0; k < C; ++k)
                    tones[C * (kBlock * b + q) + k] = c[C * b + k] + r[C * b + k] * kWay[q];
            }
        }
        tones += C * kBlock * whole;
        for (at += kBlock * whole; at < to; ++at)
            one(at);
    }
}

// The pictures the cut works on: 8 or 16 bits, 1 to 4 channels; alpha is cut at 16 bits.
#define TILOMAT_TONE_OF(T, C)                                                         \
    template Lift band_lift_down<C, T>(const T*, ptrdiff_t, Size, Size, const Rect&); \
    template class LowPassOf<T, C>;
TILOMAT_TONE_OF(uint8_t, 1)
TILOMAT_TONE_OF(uint8_t, 3)
TILOMAT_TONE_OF(uint16_t, 1)
TILOMAT_TONE_OF(uint16_t, 2)
TILOMAT_TONE_OF(uint16_t, 3)
TILOMAT_TONE_OF(uint16_t, 4)
#undef TILOMAT_TONE_OF

}  // namespace tilomat
