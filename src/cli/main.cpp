// tilomat-cli: the dialog's tile maker without the dialog, for scripts and batches.

#include <csignal>
#include <iostream>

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
    const auto outcome = make_tile(o, o.source, o.output);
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
    // A write beyond the file size limit then fails like one on a full disk, so the temporary
    // file goes and a batch loses that source only, instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    return tilomat::run(argc, argv);
}
