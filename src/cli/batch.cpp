#include "cli/batch.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

#include "cli/batch_log.h"
#include "cli/batch_names.h"
#include "cli/batch_resume.h"
#include "cli/batch_sources.h"
#include "cli/filled_text.h"
#include "cli/memory_budget.h"
#include "cli/shown_name.h"
#include "cli/stop_signals.h"
#include "cli/tile_job.h"
#include "foundation/error_collector.h"
#include "raster/row_bands.h"
#include "streams/reused_reads.h"

namespace tilomat {

namespace {

// What became of one item, with its errors when it failed.
struct Attempt {
    BatchStatus status = BatchStatus::Made;
    std::vector<std::string> errors;
    bool begun = true;  // false: the batch stopped while it waited for memory
};

// What the batch prints and logs, from any of its threads: failures on standard error, a line
// per item in the log, and on a terminal a progress line that stays below the failures.
class BatchReport {
  public:
    BatchReport(size_t total, BatchLog& log)
        : total_(total), on_terminal_(isatty(STDOUT_FILENO) != 0), log_(log) {}

    void finished(const BatchItem& item, const Attempt& attempt, int64_t milliseconds) {
        std::string error;
        for (const std::string& line : attempt.errors)
            error += (error.empty() ? "" : "\n") + line;
        std::lock_guard lock(mutex_);
        if (attempt.status == BatchStatus::Failed) {
            any_failed_ = true;
            if (on_terminal_) std::cout << "\r\033[K" << std::flush;
            for (const std::string& line : attempt.errors) {
                std::cerr << shown_text(item.source + ": " + line,
                                        {item.source, item.output,
                                         file_of_source(item.source, item.walked)})
                          << '\n';
            }
            std::cerr << std::flush;
        }
        if (attempt.status == BatchStatus::NotAPicture) ++not_pictures_;
        if (attempt.status == BatchStatus::DanglingLink) ++dangling_;
        log_.write(batch_log_line(item.source, item.output, attempt.status, error, milliseconds));
        ++done_;
        show_progress();
    }

    // Ends the progress line and tells what was skipped, stopped or not logged; the exit status.
    int close(bool stopped, const CliOptions& o) {
        if (on_terminal_) std::cout << '\n';
        print_count(not_pictures_, Text::ru("пропущен 1 файл, который не является изображением"),
                    Text::ru("пропущено файлов, которые не являются изображениями: %s"));
        print_count(dangling_, Text::ru("пропущена 1 висячая ссылка"),
                    Text::ru("пропущено висячих ссылок: %s"));
        if (stopped) {
            std::cerr << "tilomat-cli: "
                      << filled_text(Text::ru("остановлено: обработано источников: %s из %s"),
                                     {std::to_string(done_), std::to_string(total_)})
                      << '\n';
        }
        if (log_.failed()) {
            std::cerr << "tilomat-cli: "
                      << filled_text(Text::ru("отчёт не удалось записать целиком: %s"),
                                     {shown_name(*o.report)})
                      << '\n';
        }
        return any_failed_ || stopped || log_.failed() ? 1 : 0;
    }

  private:
    static void print_count(size_t count, const char* one, const char* many) {
        if (count == 1) std::cout << Text::tr(one) << '\n';
        if (count > 1) std::cout << filled_text(many, {std::to_string(count)}) << '\n';
    }

    void show_progress() {
        if (!on_terminal_) return;
        std::cout << '\r'
                  << filled_text(Text::ru("%s/%s плиток"),
                                 {std::to_string(done_), std::to_string(total_)})
                  << std::flush;
    }

    std::mutex mutex_;
    size_t total_, done_ = 0, not_pictures_ = 0, dangling_ = 0;
    bool on_terminal_;
    BatchLog& log_;
    bool any_failed_ = false;
};

// The loader's answer to a file that none of its readers takes.
bool is_not_a_picture(const std::string& caption, const std::string& text) {
    const std::string format = Text::tr("Не удалось установить тип файла:\n\n%s");
    return caption == Text::tr("Ошибка") + " (IMGLD)" &&
           text.starts_with(std::string_view(format).substr(0, format.find("%s")));
}

Attempt attempt(const CliOptions& o, const BatchItem& item, MemoryBudget& budget,
                const StopSignals& stop) {
    if (!item.failure.empty()) return {BatchStatus::Failed, {item.failure}};
    if (item.dangling) return {BatchStatus::DanglingLink, {}};
    if (o.skip_existing) {
        const ExistingTile existing = existing_tile(item.source, item.walked, item.output);
        if (!existing.refusal.empty()) return {BatchStatus::Failed, {existing.refusal}};
        if (existing.up_to_date) return {BatchStatus::UpToDate, {}};
    }
    // A walked file's tile goes into the folder that mirrors the file's.
    std::error_code failed_folder;
    std::filesystem::create_directories(std::filesystem::path(item.output).parent_path(),
                                        failed_folder);
    ErrorCollector own;
    ThreadCollector scope(own);
    const auto outcome = make_tile(o, item.source, item.output, item.walked, &budget,
                                   [&] { return stop.requested(); });
    if (outcome && !outcome->begun) return {BatchStatus::Made, {}, false};
    if (outcome) {
        return outcome->made ? Attempt{} : Attempt{BatchStatus::Failed, {outcome->text}};
    }
    Attempt failed{BatchStatus::Failed, {}};
    bool not_a_picture = false;
    own.report_to([&](const std::string& caption, const std::string& text) {
        not_a_picture = is_not_a_picture(caption, text);
        failed.errors.push_back(caption + ": " + text);
    });
    if (item.walked && not_a_picture && failed.errors.size() == 1 &&
        !names_a_picture(item.source)) {
        return {BatchStatus::NotAPicture, {}};
    }
    return failed;
}

// Sources in flight at once, and the threads each resample or blend may use: the cores the
// batch has (those of --jobs, or all) shared out among the sources.
size_t start_jobs(const CliOptions& o, size_t total) {
    const auto cores = static_cast<uint32_t>(usable_cores());
    const uint32_t slots = o.jobs.value_or(cores);
    const size_t jobs = std::min<size_t>(slots, total);
    const size_t each = std::min(slots, cores) / std::max<size_t>(jobs, 1);
    limit_band_threads(static_cast<int32_t>(std::max<size_t>(1, each)));
    return jobs;
}

// The read buffer each source in flight keeps from photo to photo: the budget holds no kept
// buffer, so all of them together stay within a sixteenth of it, and none is larger than many
// photos are.
size_t kept_read_buffer(const MemoryBudget& budget, size_t jobs) {
    constexpr int64_t kMostKept = int64_t{8} << 20;
    const auto each = static_cast<int64_t>(std::max<size_t>(jobs, 1));
    return static_cast<size_t>(std::min(kMostKept, budget.total() / 16 / each));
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
    std::vector<BatchItem> items = batch_items(o);
    if (o.shard) std::erase_if(items, [&](const BatchItem& i) { return !in_shard(i, *o.shard); });
    BatchLog log;
    if (o.report && !log.open(*o.report)) {
        const std::string message =
            message_with_name(Text::ru("Не удалось создать/открыть файл:\n\n%s"), *o.report);
        show_error_box(message.c_str(), "FMEM", 1);
        return 1;
    }
    if (o.skip_existing) {
        std::vector<std::string> tiles;
        for (const BatchItem& item : items)
            if (!item.output.empty()) tiles.push_back(item.output);
        remove_leftovers(tiles);
    }
    const size_t total = items.size();
    const size_t jobs = start_jobs(o, total);

    MemoryBudget budget(o.memory.value_or(default_memory_budget()));
    StopSignals stop;
    BatchReport report(total, log);
    std::atomic<size_t> next{0};
    const size_t kept = kept_read_buffer(budget, jobs);
    const auto work = [&] {
        const ReusedReads reads(kept);
        for (size_t i = next++; i < total && !stop.requested(); i = next++) {
            const auto start = std::chrono::steady_clock::now();
            const Attempt done = attempt(o, items[i], budget, stop);
            if (!done.begun) break;
            const auto took = std::chrono::steady_clock::now() - start;
            report.finished(items[i], done,
                            std::chrono::duration_cast<std::chrono::milliseconds>(took).count());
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
    const int status = report.close(stop.requested(), o);
    stop.end_if_requested();
    return status;
}

}  // namespace tilomat
