#include "raster/row_bands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>

namespace tilomat {

namespace {

// Bands of at least this many rows are worth a thread of their own.
constexpr int32_t kRowsPerBand = 32;
constexpr int32_t kMostBands = 8;

std::atomic<int32_t> thread_limit{0};

}  // namespace

int32_t usable_cores() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 1;
    return std::max(cores, 1);
}

void limit_band_threads(int32_t most) {
    thread_limit.store(std::max(most, 0));
}

int32_t band_count(int32_t width, int32_t rows) {
    if (int64_t{width} * rows < (1 << 16)) return 1;
    const int32_t limit = thread_limit.load();
    const int32_t most = std::min({usable_cores(), kMostBands, limit > 0 ? limit : kMostBands});
    return std::max(1, std::min(most, rows / kRowsPerBand));
}

}  // namespace tilomat
