#include "tile/band_cut.h"

#include <algorithm>
#include <limits>
#include <memory>

namespace tilomat {

namespace {

// Errors of this many values at most are asked for at once (but never fewer than kStrip steps),
// so that the steps of a strip can still be shared out among threads.
constexpr size_t kStripValues = size_t{1} << 20;
constexpr int32_t kStrip = 256;
constexpr int32_t kReach = 2;  // the most positions a path moves from step to step

}  // namespace

std::optional<BandCut> band_cut(int32_t width, int32_t max_feather) {
    if (width < 4) return std::nullopt;
    // Position 0 stays wholly the far side and width - 1 wholly our own.
    const int32_t feather = std::clamp((width - 1) / 2, 1, max_feather);
    return BandCut{feather, width - 1 - feather, feather};
}

std::vector<int32_t> cheapest_path(int32_t steps, const BandCut& cut, std::optional<int32_t> pinned,
                                   const ErrorRows& errors) {
    const int32_t n = cut.high - cut.low + 1;
    constexpr float kNever = std::numeric_limits<float>::infinity();
    // The totals so far, less the middle one's, which keeps them within reach of a float's
    // precision: they differ by no more than the errors along a crossing of the band. Positions
    // that are never taken lie beyond each end, and the errors likewise, for the moves of two.
    const size_t padded = static_cast<size_t>(n) + 2 * kReach;
    std::vector<float> total(padded, kNever), next(total), passed(padded, kNever);
    // Where each step came from, -2 to 2, stored plus two as a digit in base 5: three to a byte.
    const size_t step_bytes = (static_cast<size_t>(n) + 2) / 3;
    std::vector<int32_t> turns(3 * step_bytes);
    std::vector<uint8_t> came_from(static_cast<size_t>(steps) * step_bytes);
    const int32_t strip = std::clamp(static_cast<int32_t>(kStripValues / static_cast<size_t>(n)),
                                     std::min(kStrip, steps), std::max(steps, 1));
    const std::unique_ptr<float[]> rows = std::make_unique_for_overwrite<float[]>(
        static_cast<size_t>(strip) * static_cast<size_t>(n));
    const size_t middle = static_cast<size_t>(n - 1) / 2 + kReach;
    for (int32_t first = 0; first < steps; first += strip) {
        const int32_t end = std::min(first + strip, steps);
        errors(first, end, rows.get());
        for (int32_t s = first; s < end; ++s) {
            const float* error =
                rows.get() + static_cast<size_t>(s - first) * static_cast<size_t>(n);
            if (s == 0) {
                for (int32_t i = 0; i < n; ++i)
                    total[static_cast<size_t>(i + kReach)] =
                        !pinned || i == *pinned - cut.low ? error[i] : kNever;
                continue;
            }
            std::copy_n(error, n, passed.begin() + kReach);
            const float* before = total.data() + kReach;
            const float* pass = passed.data() + kReach;
            const float shift = total[middle] < kNever ? total[middle] : 0.0f;
            float* after = next.data() + kReach;
            // Plain loops the compiler runs on vectors: which neighbour wins is as good as
            // random, so branches would cost more than the comparisons.
            for (int32_t i = 0; i < n; ++i) {
                const float near = std::min(std::min(before[i - 1], before[i]), before[i + 1]);
                const float far =
                    std::min(before[i - 2] + pass[i - 1], before[i + 2] + pass[i + 1]);
                after[i] = std::min(near, far) - shift + error[i];
            }
            int32_t* turn = turns.data();
            for (int32_t i = 0; i < n; ++i) {
                const float lower = before[i - 1], higher = before[i + 1];
                const float lowest = before[i - 2] + pass[i - 1];
                const float highest = before[i + 2] + pass[i + 1];
                float best = before[i];
                int32_t t = 0;
                const auto take = [&](float total, int32_t move) {
                    const int32_t better = total < best;
                    t += better * (move - t);
                    best = std::min(total, best);
                };
                take(lower, -1);
                take(higher, 1);
                take(lowest, -2);
                take(highest, 2);
                turn[i] = t;
            }
            uint8_t* from = came_from.data() + static_cast<size_t>(s) * step_bytes;
            for (size_t b = 0; b < step_bytes; ++b) {
                const int32_t* turn = turns.data() + 3 * b;
                from[b] = static_cast<uint8_t>((turn[0] + kReach) + 5 * (turn[1] + kReach) +
                                               25 * (turn[2] + kReach));
            }
            total.swap(next);
        }
    }
    int32_t i = 0;
    if (pinned) {
        i = *pinned - cut.low;
    } else {
        i = static_cast<int32_t>(std::min_element(total.begin() + kReach, total.end() - kReach) -
                                 (total.begin() + kReach));
    }
    std::vector<int32_t> path(static_cast<size_t>(steps));
    for (int32_t s = steps - 1; s >= 0; --s) {
        path[static_cast<size_t>(s)] = cut.low + i;
        constexpr int32_t kPlace[] = {1, 5, 25};
        const uint8_t from =
            came_from[static_cast<size_t>(s) * step_bytes + static_cast<size_t>(i) / 3];
        i += from / kPlace[i % 3] % 5 - kReach;
    }
    return path;
}

}  // namespace tilomat
