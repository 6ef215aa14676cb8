#pragma once

// The plans of the smoothing resample, shared by its 24-bit form and the one over pictures kept
// at their own depth: area averaging where an axis shrinks, linear interpolation where it grows,
// as taps (source index, weight) per destination index, weights in units where 2^22 is a whole
// pixel.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tilomat {

constexpr uint32_t kWholePosition = 1u << 30;  // one pixel in positions and shares
constexpr uint32_t kWholeWeight = 1u << 22;    // one pixel in weights

struct AxisTaps {
    std::vector<int32_t> first;  // taps of destination j are [first[j], first[j + 1])
    std::vector<int32_t> source;
    std::vector<uint32_t> weight;

    void add(int32_t index, uint32_t w) {
        source.push_back(index);
        weight.push_back(w);
    }
    void close() { first.push_back(static_cast<int32_t>(source.size())); }
};

AxisTaps plan_axis(int32_t dn, int32_t sn);

// The horizontal taps padded to one count for every destination pixel, with taps of weight 0 on
// the pixel's own last source pixel: the sums are the same, and the loop over a pixel's taps has
// a fixed length, which lets the compiler unroll it and keeps the processor's branch predictor
// on track. Most counts are small (2 when growing, about the ratio when shrinking).
struct RowTaps {
    int32_t count = 1;
    std::vector<int32_t> source;  // channels * the source index, count per destination pixel
    std::vector<uint32_t> weight;
};

RowTaps pad_taps(const AxisTaps& taps, int32_t dn, int32_t channels);

// Whether a pixel of C channels ends in alpha (grey and alpha, or colour and alpha).
template <int C>
constexpr bool kHasAlpha = C == 2 || C == 4;

// One pixel of C channels from its sums of weight * sample (plain), weights in 2^22 of a pixel;
// with alpha, colour from its sums of weight * alpha * sample (weighed) over the alpha's sum, so
// that colour under transparent pixels does not show, and as it is where all are transparent.
template <typename T, int C, typename Acc>
void finish_pixel(const Acc* plain, const Acc* weighed, T* out) {
    if constexpr (kHasAlpha<C>) {
        const Acc alpha = plain[C - 1];
        out[C - 1] = static_cast<T>(alpha >> 22);
        for (int c = 0; c < C - 1; ++c) {
            out[c] = static_cast<T>(alpha != 0 ? (weighed[c] + alpha / 2) / alpha : plain[c] >> 22);
        }
    } else {
        for (int c = 0; c < C; ++c)
            out[c] = static_cast<T>(plain[c] >> 22);
    }
}

// Destination pixels [first, end) of one source row of C channels of type T: sums of weight *
// sample in Acc, which holds a sample times 2^22 (and alpha times that, with alpha), shifted
// back.
template <typename T, int C, int Count, typename Acc = uint32_t>
void resample_row_by(const T* row, const RowTaps& taps, int32_t first, int32_t end, T* out) {
    const int32_t count = Count > 0 ? Count : taps.count;
    const int32_t* source = taps.source.data() + static_cast<ptrdiff_t>(first) * count;
    const uint32_t* weight = taps.weight.data() + static_cast<ptrdiff_t>(first) * count;
    for (int32_t j = first; j < end; ++j, out += C, source += count, weight += count) {
        Acc sum[C] = {};
        [[maybe_unused]] Acc weighed[C] = {};
        for (int32_t k = 0; k < count; ++k) {
            const T* p = row + source[k];
            for (int c = 0; c < C; ++c)
                sum[c] += p[c] * Acc{weight[k]};
            if constexpr (kHasAlpha<C>) {
                for (int c = 0; c < C - 1; ++c)
                    weighed[c] += Acc{p[c]} * p[C - 1] * Acc{weight[k]};
            }
        }
        finish_pixel<T, C, Acc>(sum, weighed, out);
    }
}

// The same with the tap count known to the compiler for the usual counts.
template <typename T, int C, typename Acc = uint32_t>
void resample_row(const T* row, const RowTaps& taps, int32_t first, int32_t end, T* out) {
    switch (taps.count) {
        case 1:
            return resample_row_by<T, C, 1, Acc>(row, taps, first, end, out);
        case 2:
            return resample_row_by<T, C, 2, Acc>(row, taps, first, end, out);
        case 3:
            return resample_row_by<T, C, 3, Acc>(row, taps, first, end, out);
        case 4:
            return resample_row_by<T, C, 4, Acc>(row, taps, first, end, out);
        default:
            return resample_row_by<T, C, 0, Acc>(row, taps, first, end, out);
    }
}

}  // namespace tilomat
