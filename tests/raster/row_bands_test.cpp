/*
 * Checks the helpers that split work over threads: numbered bands, ranges of rows, and pieces
 * handed out to a given number of threads. The bodies count their runs in atomics, and the totals
 * are read after the call has returned, which it does once the work is over. The tests also cover
 * nested calls, several callers at once, exceptions and the process-wide cap on threads.
 */
#include "raster/row_bands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <set>
#include <thread>
#include <vector>

namespace tilomat {
namespace {

// Runs count bands, each noting its number and thread; returns how often each band ran.
std::vector<int32_t> times_run(int32_t count, std::set<std::thread::id>* threads = nullptr) {
    // Each band has its own counter, atomic so that a band run twice at the same moment would
    // still be counted twice.
    std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
    std::mutex mutex;
    run_bands(count, [&](int32_t b) {
        ++runs[static_cast<size_t>(b)];
        // Long enough for the band threads to take some.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        if (threads == nullptr) return;
        // The set is shared by all the bands and needs the lock, unlike the counters.
        const std::lock_guard lock(mutex);
        threads->insert(std::this_thread::get_id());
    });
    return {runs.begin(), runs.end()};
}

TEST(RunBands, RunsEveryBandOnceOnSeveralThreads) {
    for (const int32_t count : {1, 2, 8, 33}) {
        std::set<std::thread::id> threads;
        EXPECT_EQ(times_run(count, &threads), std::vector<int32_t>(static_cast<size_t>(count), 1))
            << count;
        // A single band has to run on the calling thread. For two bands nothing is claimed about
        // threads, since one thread may well take both.
        if (count == 1) {
            EXPECT_EQ(threads, std::set{std::this_thread::get_id()});
        } else if (count >= 8 && usable_cores() > 1) {
            EXPECT_GT(threads.size(), 1U) << count;
        }
    }
}

TEST(RunBands, BandsMayRunBandsOfTheirOwnAndCallersMayRunAtOnce) {
    std::vector<std::thread> callers;
    std::atomic<int32_t> wrong{0};
    for (int32_t c = 0; c < 6; ++c) {
        callers.emplace_back([&] {
            std::vector<std::vector<int32_t>> inner(8);
            // Each outer band starts five bands of its own while the other callers do the same, so
            // inner runs have to finish even when the threads are busy with outer bands. Each band
            // writes its own element of inner, so no lock is needed.
            run_bands(8, [&](int32_t b) { inner[static_cast<size_t>(b)] = times_run(5); });
            for (const auto& runs : inner)
                wrong += runs != std::vector<int32_t>(5, 1);
        });
    }
    // Joining comes before the count is read, and before the variables the threads refer to go
    // away.
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(RunBands, AThrowingBandStopsTheRestAndItsExceptionReachesTheCaller) {
    // Band 0 is among the first taken, whichever thread takes it.
    for (const int32_t count : {1, 64}) {
        std::atomic<int32_t> begun{0};
        EXPECT_THROW(run_bands(count,
                               [&](int32_t b) {
                                   ++begun;
                                   if (b == 0) throw std::bad_alloc();
                                   std::this_thread::sleep_for(std::chrono::milliseconds(20));
                               }),
                     std::bad_alloc);
        // At most eight threads take bands, and a band that does not throw sleeps for 20 ms. Up to
        // 16 may therefore have begun, two per thread, before the exception stops the rest of the
        // 64.
        EXPECT_LE(begun.load(), std::min(count, 16)) << count;
    }
    // The band threads go on serving.
    EXPECT_EQ(times_run(8), std::vector<int32_t>(8, 1));
}

// Short jobs from several callers at once, some nested and some throwing, so that callers and
// band threads keep racing for the last band of a job.
TEST(RunBands, ManyShortJobsFromSeveralCallersRunEveryBandOnce) {
    constexpr int32_t kCallers = 6;
    constexpr int32_t kJobs = 10000;
    std::atomic<int32_t> wrong{0};
    std::vector<std::thread> callers;
    for (int32_t c = 0; c < kCallers; ++c) {
        callers.emplace_back([&, c] {
            for (int32_t j = 0; j < kJobs; ++j) {
                // Jobs have two to four bands. One job in seven throws from its last band and one
                // in five runs nested bands; job 10, for example, does both.
                const int32_t count = 2 + (j + c) % 3;
                const bool throws = j % 7 == 3;
                std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(count));
                try {
                    run_bands(count, [&](int32_t b) {
                        if (throws && b == count - 1) throw std::bad_alloc();
                        int32_t inner = 1;
                        if (j % 5 == 0) {
                            std::atomic<int32_t> ran{0};
                            run_bands(2, [&](int32_t) { ++ran; });
                            // A nested run that went wrong adds 100, which the check after the job
                            // counts as an error.
                            inner = ran.load() == 2 ? 1 : 100;
                        }
                        runs[static_cast<size_t>(b)] += inner;
                    });
                    // Reached when run_bands returned normally, which is wrong for a job that
                    // throws; the handler below counts the opposite case.
                    wrong += throws;
                } catch (const std::bad_alloc&) {
                    wrong += !throws;
                }
                // In a job that throws, bands may be left out but none may run twice. In the
                // others each one runs exactly once.
                for (const auto& r : runs)
                    wrong += r.load() > 1 || (!throws && r.load() != 1);
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_EQ(wrong.load(), 0);
}

// The cap (--jobs shares the cores out through it) bounds every banded operation's threads.
TEST(MostBandThreads, FollowTheCapWithinTheCores) {
    // The limit without a cap is the number of usable cores, but no more than 8. A cap of 100
    // therefore changes nothing.
    const int32_t uncapped = most_band_threads();
    EXPECT_EQ(uncapped, std::min(usable_cores(), 8));
    for (int32_t cap : {1, 2, 3, 100}) {
        limit_band_threads(cap);
        EXPECT_EQ(most_band_threads(), std::min(cap, uncapped)) << cap;
        EXPECT_EQ(band_count(1 << 16, 1 << 16), most_band_threads()) << cap;
    }
    // Zero lifts the cap. It is shared by the whole process, so leaving it set would slow or alter
    // the tests that follow.
    limit_band_threads(0);
    EXPECT_EQ(most_band_threads(), uncapped);
}

TEST(InRowBands, CoversEveryRowOnceInTheBandsBandCountGives) {
    // The pairs are rows, then width, as in_row_bands takes them; band_count takes the width
    // first.
    for (const auto& [rows, width] :
         {std::pair{10, 10}, std::pair{1000, 4000}, std::pair{33, 1 << 16}}) {
        std::vector<std::atomic<int32_t>> seen(static_cast<size_t>(rows));
        std::atomic<int32_t> bands{0};
        in_row_bands(rows, width, [&](int32_t first, int32_t end) {
            ++bands;
            // The range is half open: end belongs to the next band, and including it would count a
            // row twice.
            for (int32_t r = first; r < end; ++r)
                ++seen[static_cast<size_t>(r)];
        });
        for (const auto& s : seen)
            EXPECT_EQ(s.load(), 1) << rows;
        EXPECT_EQ(bands.load(), band_count(width, rows)) << rows;
    }
}

TEST(RunPieces, RunsEveryPieceOnceOnAtMostTheThreadsGiven) {
    for (const auto& [pieces, threads] : {std::pair{0, 4}, std::pair{1, 4}, std::pair{5, 1},
                                          std::pair{40, 3}, std::pair{40, 8}}) {
        std::vector<std::atomic<int32_t>> runs(static_cast<size_t>(pieces));
        std::set<std::thread::id> ran_on;
        std::mutex mutex;
        run_pieces(pieces, threads, [&](int32_t i) {
            ++runs[static_cast<size_t>(i)];
            std::this_thread::sleep_for(std::chrono::microseconds(200));
            const std::lock_guard lock(mutex);
            ran_on.insert(std::this_thread::get_id());
        });
        for (const auto& r : runs)
            EXPECT_EQ(r.load(), 1) << pieces << " pieces";
        // With no pieces the body never runs and the set stays empty, which the lower bound of 1
        // lets pass. With 40 pieces and 3 threads, at most 3 may appear.
        EXPECT_LE(ran_on.size(), static_cast<size_t>(std::max(1, std::min(pieces, threads))))
            << pieces << " pieces";
        if (threads == 1) {
            // With one thread allowed, even five pieces stay on the caller.
            EXPECT_EQ(ran_on, std::set{std::this_thread::get_id()});
        }
    }
}

// A piece held up does not hold up the pieces after it: the first one taken waits until every
// other has run, which only another thread can do.
TEST(RunPieces, APieceHeldUpLeavesTheRestToTheOtherThreads) {
    if (usable_cores() < 2) GTEST_SKIP() << "one core: no band thread to take the rest";
    constexpr int32_t kPieces = 32;
    std::atomic<int32_t> done{0};
    std::atomic<bool> waited_out{false};
    run_pieces(kPieces, 2, [&](int32_t i) {
        if (i == 0) {
            // The time limit turns a scheduler that keeps pieces behind piece 0 into a failed test
            // instead of one that hangs.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            // Piece 0 has not counted itself yet, so it waits for the other 31.
            while (done.load() < kPieces - 1 && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            waited_out = done.load() < kPieces - 1;
        }
        // Piece 0 counts itself too once its wait is over, which brings the total to 32.
        ++done;
    });
    EXPECT_FALSE(waited_out.load());
    EXPECT_EQ(done.load(), kPieces);
}

}  // namespace
}  // namespace tilomat
