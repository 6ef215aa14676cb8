#include "cli/memory_budget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <latch>
#include <limits>
#include <random>
#include <thread>
#include <vector>

#include "cli/cli_options.h"
#include "cli/translated_texts.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::TempDir;
using testing::write_file;

TEST(MemorySize, BytesOrAPowerOf1024) {
    const std::vector<std::pair<const char*, int64_t>> good = {
        {"1", 1},
        {"4096", 4096},
        {"64K", 64 << 10},
        {"64k", 64 << 10},
        {"512M", int64_t{512} << 20},
        {"3G", int64_t{3} << 30},
        {"2g", int64_t{2} << 30},
        {"8589934591G", int64_t{8589934591} << 30},
    };
    for (const auto& [text, bytes] : good)
        EXPECT_EQ(parse_memory_size(text), bytes) << text;
    for (const char* text : {"", "0", "0M", "-1", "+1", "1.5G", "12X", "K", "1T", "1 G", " 5", "5 ",
                             "1GB", "9223372036854775808", "8589934592G", "99999999999999999999"}) {
        EXPECT_EQ(parse_memory_size(text), std::nullopt) << text;
    }
}

TEST(MemorySize, TheCommandLineTakesItInEitherForm) {
    const std::vector<std::vector<const char*>> forms = {
        {"--memory", "256M", "in.bmp", "out.bmp"},
        {"--memory=256M", "--output-dir", "t", "p"},
    };
    for (const auto& args : forms) {
        const CliParse parse = parse_cli(static_cast<int>(args.size()), args.data());
        ASSERT_TRUE(parse.options) << parse.error;
        EXPECT_EQ(parse.options->memory, int64_t{256} << 20);
    }
    const char* none[] = {"in.bmp", "out.bmp"};
    EXPECT_EQ(parse_cli(2, none).options->memory, std::nullopt);
    for (const char* size : {"0", "lots", "1.5G"}) {
        const char* args[] = {"--memory", size, "in.bmp", "out.bmp"};
        speak_english();
        EXPECT_EQ(parse_cli(4, args).error,
                  "--memory is a size above 0: bytes, or a number with K, M or G");
    }
}

// A cgroup file system's folders with their limit files, below a folder of the test's own.
struct CgroupTree {
    TempDir root;
    void limit(const std::string& folder, const std::string& file, const std::string& text) {
        std::filesystem::create_directories(root.path() + folder);
        write_file(root.file(folder.substr(1) + "/" + file), text);
    }
};

TEST(CgroupMemoryLimit, TheSmallestLimitOfTheCgroupAndItsParents) {
    CgroupTree v2;
    v2.limit("/", "memory.max", "max\n");
    v2.limit("/work", "memory.max", "1048576\n");
    v2.limit("/work/job", "memory.max", "max\n");
    v2.limit("/work/small", "memory.max", "65536\n");
    v2.limit("/open", "memory.max", "max\n");
    const std::string& root = v2.root.path();
    EXPECT_EQ(cgroup_memory_limit("0::/work/job\n", root), 1048576);
    EXPECT_EQ(cgroup_memory_limit("0::/work/small\n", root), 65536);
    EXPECT_EQ(cgroup_memory_limit("0::/work\n", root), 1048576);
    EXPECT_EQ(cgroup_memory_limit("0::/open\n", root), std::nullopt);
    EXPECT_EQ(cgroup_memory_limit("0::/\n", root), std::nullopt);
    EXPECT_EQ(cgroup_memory_limit("0::/missing/folder\n", root), std::nullopt);
    EXPECT_EQ(cgroup_memory_limit("", root), std::nullopt);
}

TEST(CgroupMemoryLimit, TheFirstVersionsMemoryControllerWhenThereIsNoSecond) {
    CgroupTree v1;
    v1.limit("/memory/batch", "memory.limit_in_bytes", "2097152\n");
    v1.limit("/memory/free", "memory.limit_in_bytes", "9223372036854771712\n");
    const std::string& root = v1.root.path();
    EXPECT_EQ(cgroup_memory_limit("12:pids:/batch\n4:memory:/batch\n1:name=systemd:/batch\n", root),
              2097152);
    EXPECT_EQ(cgroup_memory_limit("5:cpu,memory,blkio:/batch\n", root), 2097152);
    EXPECT_EQ(cgroup_memory_limit("4:memory:/free\n", root), 9223372036854771712);
    EXPECT_EQ(cgroup_memory_limit("4:cpu:/batch\n", root), std::nullopt);
    // Both, as on a hybrid system: the second version's limit when it has one.
    v1.limit("/batch", "memory.max", "4096\n");
    EXPECT_EQ(cgroup_memory_limit("4:memory:/batch\n0::/batch\n", root), 4096);
}

TEST(AvailableMemory, MemAvailableInBytes) {
    EXPECT_EQ(available_memory("MemTotal:       16318412 kB\nMemFree:         1234 kB\n"
                               "MemAvailable:   10245632 kB\nBuffers: 1 kB\n"),
              int64_t{10245632} * 1024);
    EXPECT_EQ(available_memory("MemTotal:       16318412 kB\nMemFree:  1234 kB\n"), std::nullopt);
    EXPECT_EQ(available_memory("MemAvailable: lots\n"), std::nullopt);
    EXPECT_EQ(available_memory(""), std::nullopt);
}

// This machine's own: whatever it has, the budget is a size above 0 and no more than the memory
// available.
TEST(DefaultMemoryBudget, NoMoreThanTheAvailableMemory) {
    const int64_t budget = default_memory_budget();
    EXPECT_GT(budget, 0);
    const auto available = available_memory(testing::read_file("/proc/meminfo"));
    ASSERT_TRUE(available);
    // The memory available moves while the test runs: a tenth of leeway.
    EXPECT_LE(budget, *available + *available / 10);
}

TEST(MemoryBudget, MoreThanTheWholeIsRefusedAtOnceEvenWithNothingHeld) {
    MemoryBudget budget(1000);
    EXPECT_EQ(budget.take(1001), MemoryBudget::Take::TooLarge);
    EXPECT_EQ(budget.take(1000), MemoryBudget::Take::Held);  // the whole, with nothing else held
    budget.give_back(1000);
    EXPECT_EQ(budget.most_held(), 1000);
}

TEST(MemoryBudget, ATakeThatDoesNotFitWaitsForAGiveBack) {
    MemoryBudget budget(1000);
    ASSERT_EQ(budget.take(700), MemoryBudget::Take::Held);
    std::atomic<bool> taken{false};
    std::thread waiting([&] {
        EXPECT_EQ(budget.take(400), MemoryBudget::Take::Held);
        taken = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(taken);
    budget.give_back(700);
    waiting.join();
    EXPECT_TRUE(taken);
    EXPECT_EQ(budget.most_held(), 700);
    budget.give_back(400);
}

// A wait that is given up holds nothing; one that is not given up goes on waiting.
TEST(MemoryBudget, AWaitEndsWhenGivenUp) {
    MemoryBudget budget(1000);
    ASSERT_EQ(budget.take(700), MemoryBudget::Take::Held);
    std::atomic<bool> stop{false};
    std::atomic<int> asked{0};
    auto waiting = std::async(std::launch::async, [&] {
        return budget.take(400, [&] {
            ++asked;
            return stop.load();
        });
    });
    EXPECT_EQ(waiting.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_GT(asked, 0);
    stop = true;
    EXPECT_EQ(waiting.get(), MemoryBudget::Take::GivenUp);
    budget.give_back(700);
    EXPECT_EQ(budget.take(1000), MemoryBudget::Take::Held);
    EXPECT_EQ(budget.most_held(), 1000);
    // What fits at once is held without asking.
    budget.give_back(1000);
    EXPECT_EQ(budget.take(10, [] { return true; }), MemoryBudget::Take::Held);
}

// Many callers with holds of every size: the held total never passes the budget, every take
// ends (a hold no larger than the whole always gets in once the others are given back), and
// several holds do run side by side.
TEST(MemoryBudget, ManyCallersNeverHoldMoreThanTheWhole) {
    constexpr int64_t kTotal = 1000;
    MemoryBudget budget(kTotal);
    std::atomic<int64_t> held{0}, most{0};
    std::atomic<int> side_by_side{0};
    std::latch start(8);
    std::vector<std::thread> callers;
    for (int c = 0; c < 8; ++c) {
        callers.emplace_back([&, c] {
            std::mt19937 random(static_cast<uint32_t>(c));
            start.arrive_and_wait();
            for (int i = 0; i < 2000; ++i) {
                const int64_t bytes = std::uniform_int_distribution<int64_t>(1, kTotal)(random);
                ASSERT_EQ(budget.take(bytes), MemoryBudget::Take::Held);
                const int64_t now = held += bytes;
                int64_t seen = most;
                while (now > seen && !most.compare_exchange_weak(seen, now)) {
                }
                if (now > bytes) ++side_by_side;
                std::this_thread::yield();  // a while in flight, for the others to come in
                held -= bytes;
                budget.give_back(bytes);
            }
        });
    }
    for (std::thread& caller : callers)
        caller.join();
    EXPECT_LE(most, kTotal);
    EXPECT_LE(budget.most_held(), kTotal);
    EXPECT_GE(budget.most_held(), most);
    EXPECT_GT(side_by_side, 0);
    // Everything was given back: the whole can be had again at once.
    EXPECT_EQ(budget.take(kTotal, [] { return true; }), MemoryBudget::Take::Held);
}

}  // namespace
}  // namespace tilomat
