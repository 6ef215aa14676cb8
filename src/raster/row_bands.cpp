#include "raster/row_bands.h"

#include <sched.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tilomat {

namespace {

// Bands of at least this many rows are worth a thread of their own.
constexpr int32_t kRowsPerBand = 32;
constexpr int32_t kMostBands = 8;

std::atomic<int32_t> thread_limit{0};

// One call's bands: whoever takes a band next claims it by its number. The first band that
// throws keeps its exception for the caller, and no band begins after it.
struct BandJob {
    BandJob(int32_t count, void (*call)(void*, int32_t), void* band)
        : count(count), call(call), band(band) {}

    const int32_t count;
    void (*const call)(void*, int32_t);
    void* const band;
    std::atomic<int32_t> next{0};
    std::atomic_flag failed;
    std::exception_ptr failure;
    int32_t helpers = 0;  // band threads taking its bands, under the threads' lock

    bool open() const { return next.load() < count; }
    void take() {
        for (int32_t b = next++; b < count; b = next++) {
            try {
                call(band, b);
            } catch (...) {
                if (!failed.test_and_set()) failure = std::current_exception();
                next = count;
            }
        }
    }
};

// Threads that wait for bands, started once and kept: starting threads for every operation costs
// more than a small operation. The caller takes bands of its own job as well, so a job is done
// even when every band thread is busy, or none could be started.
class BandThreads {
  public:
    static BandThreads& shared() {
        // Never destroyed: idle band threads end with the process.
        static BandThreads* const threads = new BandThreads;
        return *threads;
    }

    void run(BandJob& job) {
        bool shared = true;
        {
            const std::lock_guard lock(mutex_);
            try {
                jobs_.push_back(&job);
            } catch (...) {
                shared = false;
            }
        }
        if (shared) work_.notify_all();
        job.take();
        if (!shared) return;
        // Every band is taken; wait for those the band threads took.
        std::unique_lock lock(mutex_);
        jobs_.erase(std::find(jobs_.begin(), jobs_.end(), &job));
        done_.wait(lock, [&] { return job.helpers == 0; });
    }

  private:
    BandThreads() {
        jobs_.reserve(64);
        const int32_t most = std::min(usable_cores(), kMostBands) - 1;
        for (int32_t i = 0; i < most; ++i) {
            try {
                std::thread([this] { serve(); }).detach();
            } catch (...) {
                break;
            }
        }
    }

    BandJob* open_job() const {
        const auto open = std::find_if(jobs_.begin(), jobs_.end(),
                                       [](const BandJob* job) { return job->open(); });
        return open == jobs_.end() ? nullptr : *open;
    }

    void serve() {
        std::unique_lock lock(mutex_);
        for (;;) {
            // A job's caller takes its bands without the lock, so a job found open may be closed
            // by the next look: keep the job the wait found.
            BandJob* job = nullptr;
            work_.wait(lock, [&] { return (job = open_job()) != nullptr; });
            ++job->helpers;
            lock.unlock();
            job->take();
            lock.lock();
            if (--job->helpers == 0) done_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_, done_;
    std::vector<BandJob*> jobs_;  // jobs whose callers have not yet seen them done
};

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

int32_t most_band_threads() {
    const int32_t limit = thread_limit.load();
    return std::min({usable_cores(), kMostBands, limit > 0 ? limit : kMostBands});
}

int32_t band_count(int32_t width, int32_t rows) {
    if (int64_t{width} * rows < (1 << 16)) return 1;
    return std::max(1, std::min(most_band_threads(), rows / kRowsPerBand));
}

void start_band_threads() {
    try {
        std::thread([] { BandThreads::shared(); }).detach();
    } catch (const std::system_error&) {
    }
}

void run_band_job(int32_t count, void (*call)(void*, int32_t), void* band) {
    BandJob job{count, call, band};
    if (count > 1) {
        BandThreads::shared().run(job);
    } else {
        job.take();
    }
    if (job.failure) std::rethrow_exception(job.failure);
}

}  // namespace tilomat
