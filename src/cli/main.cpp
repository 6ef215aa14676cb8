// tilomat-cli: the dialog's tile maker without the dialog, for scripts and batches.

#include <iostream>
#include <optional>

#include "cli/batch.h"
#include "cli/cli_options.h"
#include "cli/tile_job.h"
#include "cli/translated_texts.h"
#include "foundation/error_collector.h"
#include "streams/global_memory.h"
#include "version.h"

namespace tilomat {
namespace {

int run_single(const CliOptions& o) {
    // One tile has the machine to itself: only a budget given is checked.
    std::optional<MemoryBudget> budget;
    if (o.memory) budget.emplace(*o.memory);
    const auto outcome = make_tile(o, o.source, o.output, budget ? &*budget : nullptr);
    if (!outcome) {
        error_collector().report();
        return 1;
    }
    if (!outcome->made) {
        std::cerr << "tilomat-cli: " << outcome->text << '\n';
        return 1;
    }
    std::cout << outcome->text << '\n';
    return 0;
}

int run(int argc, const char* const* argv) {
    use_user_language();
    const CliParse parse = parse_cli(argc - 1, argv + 1);
    if (!parse.options) {
        std::cerr << "tilomat-cli: " << parse.error << "\n\n" << kCliUsage;
        return 1;
    }
    if (parse.options->help) {
        std::cout << kCliUsage;
        return 0;
    }
    if (parse.options->version) {
        std::cout << "tilomat-cli " << kVersion << '\n';
        return 0;
    }
    if (!parse.options->output_dir) return run_single(*parse.options);
    reuse_freed_blocks();
    return run_batch(*parse.options);
}

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    return tilomat::run(argc, argv);
}
