#include "cli/batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch_names.h"
#include "cli/tile_job.h"
#include "foundation/error_collector.h"
#include "raster/row_bands.h"

namespace tilomat {

namespace {

// What the batch prints, from any of its threads: failures on standard error, and on a terminal
// a progress line that stays below them.
class BatchReport {
  public:
    explicit BatchReport(size_t total) : total_(total), on_terminal_(isatty(STDOUT_FILENO) != 0) {}

    void failed(const std::string& source, const std::vector<std::string>& lines) {
        std::lock_guard lock(mutex_);
        any_failed_ = true;
        if (on_terminal_) std::cout << "\r\033[K" << std::flush;
        for (const std::string& line : lines)
            std::cerr << source << ": " << line << '\n';
        std::cerr << std::flush;
        show_progress();
    }

    void finished_one() {
        std::lock_guard lock(mutex_);
        ++done_;
        show_progress();
    }

    // Ends the progress line; the exit status.
    int close() {
        if (on_terminal_) std::cout << '\n';
        return any_failed_ ? 1 : 0;
    }

  private:
    void show_progress() {
        if (on_terminal_) std::cout << '\r' << done_ << '/' << total_ << " tiles" << std::flush;
    }

    std::mutex mutex_;
    size_t total_, done_ = 0;
    bool on_terminal_;
    bool any_failed_ = false;
};

// The errors of one source as lines "caption: text", or the rule its numbers broke.
std::vector<std::string> tile_one(const CliOptions& o, const std::string& source,
                                  const std::string& output) {
    ErrorCollector own;
    ThreadCollector scope(own);
    const auto outcome = make_tile(o, source, output);
    if (outcome) return outcome->made ? std::vector<std::string>{} : std::vector{outcome->text};
    std::vector<std::string> lines;
    own.report_to([&](const std::string& caption, const std::string& text) {
        lines.push_back(caption + ": " + text);
    });
    return lines;
}

// Output names, and for a source whose name an earlier source already took, why it is skipped:
// two tiles of one name would overwrite each other.
std::vector<std::string> output_names(const CliOptions& o, std::vector<std::string>& clashes) {
    std::vector<std::string> names;
    std::map<std::string, size_t> first_with;
    for (const std::string& source : o.sources) {
        names.push_back(batch_output_name(*o.output_dir, source, o.format.value_or("bmp")));
        const auto [at, fresh] = first_with.emplace(names.back(), names.size() - 1);
        clashes.push_back(fresh ? std::string()
                                : "the tile of " + o.sources[at->second] + " has the name " +
                                      names.back() + " already");
    }
    return names;
}

}  // namespace

int run_batch(const CliOptions& o) {
    std::error_code failed_folder;
    std::filesystem::create_directories(*o.output_dir, failed_folder);
    if (failed_folder || !std::filesystem::is_directory(*o.output_dir)) {
        const std::string message =
            message_with_name(Text::ru("Не удалось создать/открыть файл:\n\n%s"), *o.output_dir);
        show_error_box(message.c_str(), "FMEM", 1);
        return 1;
    }
    std::vector<std::string> clashes;
    const std::vector<std::string> outputs = output_names(o, clashes);
    const size_t total = o.sources.size();
    // One source per core; a resample or blend then gets the cores that no other source uses.
    const auto cores = static_cast<size_t>(usable_cores());
    const size_t jobs = std::min(cores, total);
    limit_band_threads(static_cast<int32_t>(std::max<size_t>(1, cores / jobs)));

    BatchReport report(total);
    std::atomic<size_t> next{0};
    const auto work = [&] {
        for (size_t i = next++; i < total; i = next++) {
            const std::vector<std::string> errors = clashes[i].empty()
                                                        ? tile_one(o, o.sources[i], outputs[i])
                                                        : std::vector{clashes[i]};
            if (!errors.empty()) report.failed(o.sources[i], errors);
            report.finished_one();
        }
    };
    std::vector<std::thread> threads;
    for (size_t t = 1; t < jobs; ++t) {
        try {
            threads.emplace_back(work);
        } catch (const std::system_error&) {
            break;  // fewer threads: the ones there are take the rest
        }
    }
    work();
    for (std::thread& thread : threads)
        thread.join();
    return report.close();
}

}  // namespace tilomat
