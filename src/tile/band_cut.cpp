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

std::vector<int32_t> cheapest_path(const std::vector<float>& errors, int32_t steps,
                                   const BandCut& cut, std::optional<int32_t> pinned) {
    const int32_t n = cut.high - cut.low + 1;
    const auto cell = [n](int32_t step, int32_t i) {
        return static_cast<size_t>(step) * static_cast<size_t>(n) + static_cast<size_t>(i);
    };
    constexpr double kNever = std::numeric_limits<double>::infinity();
    std::vector<double> total(static_cast<size_t>(n)), next(static_cast<size_t>(n));
    std::vector<int8_t> came_from(static_cast<size_t>(steps) * static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        total[static_cast<size_t>(i)] =
            !pinned || i == *pinned - cut.low ? double{errors[cell(0, i)]} : kNever;
    for (int32_t s = 1; s < steps; ++s) {
        for (int32_t i = 0; i < n; ++i) {
            int8_t from = 0;
            double best = total[static_cast<size_t>(i)];
            if (i > 0 && total[static_cast<size_t>(i - 1)] < best) {
                best = total[static_cast<size_t>(i - 1)];
                from = -1;
            }
            if (i + 1 < n && total[static_cast<size_t>(i + 1)] < best) {
                best = total[static_cast<size_t>(i + 1)];
                from = 1;
            }
            next[static_cast<size_t>(i)] = best + errors[cell(s, i)];
            came_from[cell(s, i)] = from;
        }
        total.swap(next);
    }
    int32_t i = 0;
    if (pinned) {
        i = *pinned - cut.low;
    } else {
        i = static_cast<int32_t>(std::min_element(total.begin(), total.end()) - total.begin());
    }
    std::vector<int32_t> path(static_cast<size_t>(steps));
    for (int32_t s = steps - 1; s >= 0; --s) {
        path[static_cast<size_t>(s)] = cut.low + i;
        i += came_from[cell(s, i)];
    }
    return path;
}

}  // namespace tilomat
