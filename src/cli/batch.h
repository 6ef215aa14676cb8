#pragma once

#include "cli/cli_options.h"

namespace tilomat {

// The batch form: one tile per source into the output folder, sources in parallel. A source that
// fails prints its error and the others go on; 1 when any failed, else 0.
int run_batch(const CliOptions& o);

}  // namespace tilomat
