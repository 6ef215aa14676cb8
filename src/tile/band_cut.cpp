#include "tile/band_cut.h"

#include <algorithm>
#include <limits>

#include "streams/large_pages.h"

namespace tilomat {

namespace {

// Errors of this many values at most are asked for at once (but never fewer than kStrip steps),
// so that the steps of a strip can still be shared out among threads.
constexpr size_t kStripValues = size_t{1} << 20;
constexpr int32_t kStrip = 256;
constexpr int32_t kReach = 2;  // the most positions a path moves from step to step

// One step of the path's search over n positions: after, the least totals to each position from
// before, through the step's errors; pass holds the same errors and, like before, never-taken
// positions kReach beyond each end. turns is room for 3 * step_bytes moves, those from n on
// straight; from gets the moves taken, packed. One pass of plain loops the compiler runs on
// vectors (AVX2 where there is one): which neighbour wins is as good as random, so branches would
// cost more than the selects.
__attribute__((target_clones("avx2", "default"))) void path_step(
    const float* before, const float* pass, const float* error, float shift, int32_t n,
    float* after, int32_t* turns, uint8_t* from, size_t step_bytes) {
    for (int32_t i = 0; i < n; ++i) {
        float best = before[i];
        int32_t t = 0;
        const auto take = [&](float total, int32_t move) {
            const int32_t better = total < best;
            t += better * (move - t);
            best = std::min(total, best);
        };
        take(before[i - 1], -1);
        take(before[i + 1], 1);
        take(before[i - 2] + pass[i - 1], -2);
        take(before[i + 2] + pass[i + 1], 2);
        after[i] = best - shift + error[i];
        turns[i] = t + kReach;
    }
    // Position i's digit lies in byte i % step_bytes, at place i / step_bytes, so that the bytes
    // are packed from three runs of moves, each in a row.
    for (size_t b = 0; b < step_bytes; ++b) {
        from[b] = static_cast<uint8_t>(turns[b] + 5 * turns[b + step_bytes] +
                                       25 * turns[b + 2 * step_bytes]);
    }
}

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
    // Those beyond the n positions stay straight.
    const size_t step_bytes = (static_cast<size_t>(n) + 2) / 3;
    std::vector<int32_t> turns(3 * step_bytes, kReach);
    const int32_t strip = std::clamp(static_cast<int32_t>(kStripValues / static_cast<size_t>(n)),
                                     std::min(kStrip, steps), std::max(steps, 1));
    // The strip's errors and the moves in one working buffer: the moves mostly fit in the room
    // the errors leave in its last large page, where they need no pages of their own.
    const size_t strip_values = static_cast<size_t>(strip) * static_cast<size_t>(n);
    const size_t move_bytes = static_cast<size_t>(steps) * step_bytes;
    const WorkingBuffer<float> memory =
        working_buffer<float>(strip_values + (move_bytes + sizeof(float) - 1) / sizeof(float));
    float* const rows = memory.get();
    uint8_t* const came_from = reinterpret_cast<uint8_t*>(rows + strip_values);
    const size_t middle = static_cast<size_t>(n - 1) / 2 + kReach;
    for (int32_t first = 0; first < steps; first += strip) {
        const int32_t end = std::min(first + strip, steps);
        errors(first, end, rows);
        for (int32_t s = first; s < end; ++s) {
            const float* error = rows + static_cast<size_t>(s - first) * static_cast<size_t>(n);
            if (s == 0) {
                for (int32_t i = 0; i < n; ++i)
                    total[static_cast<size_t>(i + kReach)] =
                        !pinned || i == *pinned - cut.low ? error[i] : kNever;
                continue;
            }
            std::copy_n(error, n, passed.begin() + kReach);
            const float shift = total[middle] < kNever ? total[middle] : 0.0f;
            path_step(total.data() + kReach, passed.data() + kReach, error, shift, n,
                      next.data() + kReach, turns.data(),
                      came_from + static_cast<size_t>(s) * step_bytes, step_bytes);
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
    // The first step came from nowhere: its moves are never read.
    for (int32_t s = steps - 1; s >= 0; --s) {
        path[static_cast<size_t>(s)] = cut.low + i;
        if (s == 0) break;
        constexpr int32_t kPlace[] = {1, 5, 25};
        const auto at = static_cast<size_t>(i);
        const uint8_t from = came_from[static_cast<size_t>(s) * step_bytes + at % step_bytes];
        i += from / kPlace[at / step_bytes] % 5 - kReach;
    }
    return path;
}

}  // namespace tilomat
