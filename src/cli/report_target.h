#pragma once

#include <string>

#include "cli/cli_options.h"

namespace tilomat {

// Why the batch's report file must not be written, or empty. The report is cut to nothing when
// the batch starts, so a name given by mistake (the report's own name forgotten, and the next
// argument taken for it) would destroy a file: it may not be one of the sources, nor lie in a
// folder walked for sources (outside the output folder, which no walk enters), and a file that
// is there already must be a report of an earlier batch.
std::string report_refusal(const CliOptions& o);

// Whether the text begins as a line of the batch's report does.
bool begins_as_report(const std::string& text);

}  // namespace tilomat
