#pragma once

#include <functional>
#include <optional>
#include <string>

#include "cli/cli_options.h"
#include "cli/memory_budget.h"

namespace tilomat {

// What became of one source whose tile could be attempted: the tile's size line, or the text of
// the rule one of the numbers broke.
struct TileOutcome {
    bool made = false;
    std::string text;
    bool begun = true;  // false: given up while it waited for memory, nothing done
};

// Makes the tile of the source into the output file with the command line's numbers. A literal
// source is a file's path only. With a budget, the source starts only when the working set its
// header tells fits in it, unless give_up says so first. Errors of the source, the tile and the
// save go to the calling thread's error collector, and then there is no outcome; memory that
// the budget or the system cannot give is the tile's own error.
std::optional<TileOutcome> make_tile(const CliOptions& o, const std::string& source,
                                     const std::string& output, bool literal, MemoryBudget* budget,
                                     const std::function<bool()>& give_up = {});

}  // namespace tilomat
