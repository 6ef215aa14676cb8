#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace tilomat {

// Pixel operations whose output rows do not depend on each other (the smoothing resample, the
// tile blend) split their rows into bands and run the bands side by side on the band threads.

// The cores this process may run on (a process pinned to one core has one).
int32_t usable_cores();

// Caps the threads each banded operation of the process may use, for callers that run several
// operations side by side; 0 lifts the cap. Without a cap an operation takes one thread per core.
void limit_band_threads(int32_t most);

// The threads a banded operation may use: one per core within the cap, at most 8.
int32_t most_band_threads();

// How many bands an operation over rows x width pixels runs in: one per core within the cap, at
// most 8, none shorter than 32 rows, and a small operation in one.
int32_t band_count(int32_t width, int32_t rows);

// The first and one-past-last row of band b of count over rows.
inline int32_t band_start(int32_t rows, int32_t b, int32_t count) {
    return static_cast<int32_t>(int64_t{rows} * b / count);
}

// Starts the band threads on a thread of its own, for a caller with other work to do first (a
// source to read): their start then costs it nothing. Where no thread can be started, they start
// when first needed, as without.
void start_band_threads();

// Runs band(b) for every band b from 0 to count - 1, here and on the band threads, and returns
// when all are done. The band threads are started once, when first needed, and then wait for
// work; where none can be started every band runs here. A band may run bands of its own. The
// result must not depend on which thread runs a band. Once a band throws no other begins, and
// the first exception is thrown here when the bands begun have ended.
void run_band_job(int32_t count, void (*call)(void* band, int32_t b), void* band);

template <typename Band>
void run_bands(int32_t count, Band band) {
    run_band_job(
        count, [](void* f, int32_t b) { (*static_cast<Band*>(f))(b); }, &band);
}

// Runs piece(i) for every i from 0 to pieces - 1 on at most threads threads, each taking the
// next piece left, so that costlier pieces are shared out.
template <typename Piece>
void run_pieces(int32_t pieces, int32_t threads, Piece piece) {
    std::atomic<int32_t> next{0};
    run_bands(std::clamp(threads, 1, std::max(pieces, 1)), [&](int32_t) {
        for (int32_t i = next++; i < pieces; i = next++)
            piece(i);
    });
}

// Runs band(first, end) for the bands of rows 0 to rows - 1 that band_count(width, rows) gives,
// side by side, and returns when all are done.
template <typename Band>
void in_row_bands(int32_t rows, int32_t width, Band band) {
    const int32_t count = band_count(width, rows);
    run_bands(count,
              [&](int32_t b) { band(band_start(rows, b, count), band_start(rows, b + 1, count)); });
}

}  // namespace tilomat
