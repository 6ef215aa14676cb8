#include "tile/band_cut.h"

#include <algorithm>
#include <limits>

namespace tilomat {

std::optional<BandCut> band_cut(int32_t width, int32_t max_feather) {
    if (width < 4) return std::nullopt;
    // Position 0 stays wholly the far side and width - 1 wholly our own.
    const int32_t feather = std::clamp((width - 1) / 2, 1, max_feather);
    return BandCut{feather, width - 1 - feather, feather};
}

std::vector<int32_t> cheapest_path(std::span<const float> errors, int32_t steps, const BandCut& cut,
                                   std::optional<int32_t> pinned) {
    const int32_t n = cut.high - cut.low + 1;
    const auto cell = [n](int32_t step, int32_t i) {
        return static_cast<size_t>(step) * static_cast<size_t>(n) + static_cast<size_t>(i);
    };
    constexpr float kNever = std::numeric_limits<float>::infinity();
    // The totals so far, less the middle one's, which keeps them within reach of a float's
    // precision: they differ by no more than the errors along a crossing of the band. A position
    // that is never taken lies at each end.
    std::vector<float> total(static_cast<size_t>(n) + 2, kNever), next(total);
    // Where each step came from, -1, 0 or 1, stored plus one in 2 bits: four to a byte.
    const size_t step_bytes = (static_cast<size_t>(n) + 3) / 4;
    std::vector<int32_t> turns(4 * step_bytes);
    std::vector<uint8_t> came_from(static_cast<size_t>(steps) * step_bytes);
    for (int32_t i = 0; i < n; ++i)
        total[static_cast<size_t>(i) + 1] =
            !pinned || i == *pinned - cut.low ? errors[cell(0, i)] : kNever;
    const size_t middle = static_cast<size_t>(n - 1) / 2 + 1;
    for (int32_t s = 1; s < steps; ++s) {
        const float* before = total.data() + 1;
        const float shift = total[middle] < kNever ? total[middle] : 0.0f;
        const float* error = errors.data() + cell(s, 0);
        float* after = next.data() + 1;
        // Plain loops the compiler runs on vectors: which neighbour wins is as good as random,
        // so branches would cost more than the sums.
        for (int32_t i = 0; i < n; ++i)
            after[i] =
                std::min(std::min(before[i - 1], before[i]), before[i + 1]) - shift + error[i];
        for (int32_t i = 0; i < n; ++i) {
            const int32_t higher = before[i + 1] < std::min(before[i - 1], before[i]);
            const int32_t lower = before[i - 1] < before[i];
            turns[static_cast<size_t>(i)] = higher - (1 - higher) * lower;
        }
        uint8_t* from = came_from.data() + static_cast<size_t>(s) * step_bytes;
        for (size_t b = 0; b < step_bytes; ++b) {
            const int32_t* turn = turns.data() + 4 * b;
            from[b] = static_cast<uint8_t>((turn[0] + 1) | (turn[1] + 1) << 2 | (turn[2] + 1) << 4 |
                                           (turn[3] + 1) << 6);
        }
        total.swap(next);
    }
    int32_t i = 0;
    if (pinned) {
        i = *pinned - cut.low;
    } else {
        i = static_cast<int32_t>(std::min_element(total.begin() + 1, total.end() - 1) -
                                 (total.begin() + 1));
    }
    std::vector<int32_t> path(static_cast<size_t>(steps));
    for (int32_t s = steps - 1; s >= 0; --s) {
        path[static_cast<size_t>(s)] = cut.low + i;
        const uint8_t from =
            came_from[static_cast<size_t>(s) * step_bytes + static_cast<size_t>(i) / 4];
        i += (from >> (2 * (i % 4)) & 3) - 1;
    }
    return path;
}

}  // namespace tilomat
