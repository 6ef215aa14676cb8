#pragma once

#include <cstdint>

namespace tilomat {

// The cores this process may run on (a process pinned to one core has one).
int32_t usable_cores();

// Caps the threads each smoothing resample of the process may use, for callers that run several
// resamples side by side; 0 lifts the cap. Without a cap a resample takes one thread per core.
void limit_resample_threads(int32_t most);

}  // namespace tilomat
