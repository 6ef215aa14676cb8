// tilomat-cli: the dialog's tile maker without the dialog, for scripts and batches.

#include <csignal>
#include <iostream>
#include <optional>

#include "cli/batch.h"
#include "cli/batch_names.h"
#include "cli/cli_options.h"
#include "cli/material_set.h"
#include "cli/output_target.h"
#include "cli/report_target.h"
#include "cli/shown_name.h"
#include "cli/tile_job.h"
#include "cli/translated_texts.h"
#include "foundation/error_collector.h"
#include "foundation/translation.h"
#include "raster/row_bands.h"
#include "streams/global_memory.h"
#include "version.h"

namespace tilomat {
namespace {

int usage_error(const std::string& reason, const std::vector<std::string>& names) {
    std::cerr << "tilomat-cli: " << shown_text(reason, names) << "\n\n" << Text::tr(kCliUsage);
    return 1;
}

// The names of the command line, which errors may quote.
std::vector<std::string> names_given(const CliOptions& o) {
    std::vector<std::string> names = o.sources;
    for (const std::string& name : {o.source, o.output, file_of_source(o.source),
                                    o.output_dir.value_or(""), o.report.value_or("")})
        names.push_back(name);
    for (const SetMap& m : o.also) {
        names.push_back(m.map);
        names.push_back(m.output);
    }
    return names;
}

int run_single(const CliOptions& o) {
    // One tile has the machine to itself: only a budget given is checked.
    std::optional<MemoryBudget> budget;
    if (o.memory) budget.emplace(*o.memory);
    start_band_threads();
    const auto outcome = make_tile(o, o.source, o.output, false, budget ? &*budget : nullptr);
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
    if (!parse.options) return usage_error(parse.error, {});
    const CliOptions& o = *parse.options;
    if (o.help) {
        std::cout << Text::tr(kCliUsage);
        return 0;
    }
    if (o.version) {
        std::cout << "tilomat-cli " << kVersion << '\n';
        return 0;
    }
    const std::vector<std::string> names = names_given(o);
    set_error_presenter([names](const std::string& caption, const std::string& text) {
        std::cerr << shown_text(caption + ": " + text, names) << '\n';
    });
    if (!o.output_dir) {
        for (const std::string& refusal : {output_refusal(o), set_refusal(o)}) {
            if (!refusal.empty()) return usage_error(refusal, names);
        }
        return run_single(o);
    }
    if (const std::string refusal = report_refusal(o); !refusal.empty()) {
        return usage_error(refusal, names);
    }
    reuse_freed_blocks();
    return run_batch(o);
}

}  // namespace
}  // namespace tilomat

int main(int argc, char** argv) {
    // A write beyond the file size limit then fails like one on a full disk, so the temporary
    // file goes and a batch loses that source only, instead of the process being killed.
    std::signal(SIGXFSZ, SIG_IGN);
    return tilomat::run(argc, argv);
}
