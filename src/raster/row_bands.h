#pragma once

#include <cstdint>
#include <thread>
#include <vector>

namespace tilomat {

// Pixel operations whose output rows do not depend on each other (the smoothing resample, the
// tile blend) split their rows into bands and run the bands on threads of their own.

// The cores this process may run on (a process pinned to one core has one).
int32_t usable_cores();

// Caps the threads each banded operation of the process may use, for callers that run several
// operations side by side; 0 lifts the cap. Without a cap an operation takes one thread per core.
void limit_band_threads(int32_t most);

// How many bands an operation over rows x width pixels runs in: one per core within the cap, at
// most 8, none shorter than 32 rows, and a small operation in one.
int32_t band_count(int32_t width, int32_t rows);

// The first and one-past-last row of band b of count over rows.
inline int32_t band_start(int32_t rows, int32_t b, int32_t count) {
    return static_cast<int32_t>(int64_t{rows} * b / count);
}

// Runs band(b) for every band: the first in this thread, the others in threads of their own,
// kept in threads (reserve it before taking what must not wait). A band whose thread cannot be
// started runs here as well; the result must not depend on which thread runs a band.
template <typename Band>
void run_bands(std::vector<std::thread>& threads, int32_t count, Band band) {
    for (int32_t b = 1; b < count; ++b) {
        try {
            threads.emplace_back(band, b);
        } catch (...) {
            band(b);
        }
    }
    band(0);
    for (std::thread& thread : threads)
        thread.join();
}

}  // namespace tilomat
