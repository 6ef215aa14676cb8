#include "raster/resample_taps.h"

#include <algorithm>

namespace tilomat {

namespace {

// Growing (or keeping) an axis: destination j lies at j * step, in units of 2^30 per source
// pixel, and takes the two source pixels around it by distance.
void plan_growing(AxisTaps& taps, int32_t dn, int32_t sn) {
    const auto step = static_cast<uint32_t>(dn == 1 ? 0 : (int64_t{sn - 1} << 30) / (dn - 1));
    uint32_t position = 0;
    int32_t s = 0;
    for (int32_t j = 0; j < dn; ++j) {
        const uint32_t e = position >> 8;
        if (e == 0) {
            taps.add(s, kWholeWeight);
        } else {
            taps.add(s, kWholeWeight - e);
            taps.add(s + 1, e);
        }
        taps.close();
        position += step;
        if (position >= kWholePosition) {
            position -= kWholePosition;
            ++s;
        }
    }
}

// Shrinking an axis: each destination pixel holds 2^30 of capacity, each source pixel a share of
// dn * 2^30 / sn; shares are poured into the capacity in order, split where a pixel straddles two
// destination pixels. The last source pixel is used again rather than read past.
void plan_shrinking(AxisTaps& taps, int32_t dn, int32_t sn) {
    const auto step = static_cast<uint32_t>((int64_t{dn} << 30) / sn);
    uint32_t capacity = kWholePosition;
    uint32_t share = step;
    int32_t s = 0;
    for (int32_t j = 0; j < dn;) {
        const uint32_t w = share < capacity ? share : capacity;
        taps.add(s, w >> 8);
        capacity -= w;
        share -= w;
        if (capacity == 0) {
            taps.close();
            capacity = kWholePosition;
            ++j;
        }
        if (share == 0) {
            if (s < sn - 1) ++s;
            share = step;
        }
    }
}

}  // namespace

AxisTaps plan_axis(int32_t dn, int32_t sn) {
    AxisTaps taps;
    taps.first.reserve(static_cast<size_t>(dn) + 1);
    // Each tap either ends a destination pixel or moves on to the next source pixel, or both.
    taps.source.reserve(static_cast<size_t>(dn) + static_cast<size_t>(std::max(dn, sn)));
    taps.weight.reserve(taps.source.capacity());
    taps.close();
    if (dn < sn) {
        plan_shrinking(taps, dn, sn);
    } else {
        plan_growing(taps, dn, sn);
    }
    return taps;
}

RowTaps pad_taps(const AxisTaps& taps, int32_t dn, int32_t channels) {
    RowTaps padded;
    for (int32_t j = 0; j < dn; ++j) {
        padded.count = std::max(padded.count, taps.first[static_cast<size_t>(j) + 1] -
                                                  taps.first[static_cast<size_t>(j)]);
    }
    padded.source.reserve(static_cast<size_t>(dn) * static_cast<size_t>(padded.count));
    padded.weight.reserve(padded.source.capacity());
    for (int32_t j = 0; j < dn; ++j) {
        const int32_t first = taps.first[static_cast<size_t>(j)];
        const int32_t end = taps.first[static_cast<size_t>(j) + 1];
        for (int32_t k = first; k < first + padded.count; ++k) {
            const size_t tap = static_cast<size_t>(std::min(k, end - 1));
            padded.source.push_back(channels * taps.source[tap]);
            padded.weight.push_back(k < end ? taps.weight[tap] : 0);
        }
    }
    return padded;
}

}  // namespace tilomat
