#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace tilomat {

// A cut along a band: at each step (a row of a band of columns, or a column of a band of rows)
// the position across the band where one side gives way to the other.
struct BandCut {
    int32_t low = 0;  // the positions a cut may take: low to high
    int32_t high = 0;
    int32_t feather = 1;  // half the width of the fade across the cut, at most low

    // The weight of the side beyond the cut (positions above it) at position at, for a cut at
    // cut: 0 up to cut - feather, 1 from cut + feather, rising evenly between. Clamped
    // in whole numbers, so that loops over positions run on vectors.
    float weight(int32_t cut, int32_t at) const {
        const int32_t rise = std::clamp(2 * (at - cut) + 2 * feather, 0, 4 * feather);
        return static_cast<float>(rise) / static_cast<float>(4 * feather);
    }
};

// The cut for a band `width` positions across with its own side from position width - 1 on and
// the far side at 0, the fade at most max_feather to each side: none below 4 positions.
std::optional<BandCut> band_cut(int32_t width, int32_t max_feather);

// Fills the errors of steps first to end - 1, high - low + 1 values a step, one per position.
using ErrorRows = std::function<void(int32_t first, int32_t end, float* errors)>;

// The path of least summed error through steps rows of errors, moving at most two positions
// from step to step; a move of two also pays the error of the position it passes. pinned, when
// given, is the position of both the first and the last step. Ties keep the path straight, then
// take the nearer, then the lower position. The errors are asked for a strip of steps at a time,
// so that they are never all held at once.
std::vector<int32_t> cheapest_path(int32_t steps, const BandCut& cut, std::optional<int32_t> pinned,
                                   const ErrorRows& errors);

// The same over errors already made, steps rows of them.
inline std::vector<int32_t> cheapest_path(std::span<const float> errors, int32_t steps,
                                          const BandCut& cut, std::optional<int32_t> pinned) {
    const auto n = static_cast<size_t>(cut.high - cut.low + 1);
    return cheapest_path(steps, cut, pinned, [&](int32_t first, int32_t end, float* out) {
        std::copy(errors.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(first) * n),
                  errors.begin() + static_cast<ptrdiff_t>(static_cast<size_t>(end) * n), out);
    });
}

}  // namespace tilomat
