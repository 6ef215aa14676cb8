/*
 * Checks that Mutex refuses use before create, lets its holder take it again, and reports a
 * release by a thread that does not hold it as EPERM.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <thread>

#include "display/mutex.h"
#include "support/test_support.h"

namespace tilomat::testing {
namespace {

TEST(Mutex, WaitAndReleaseWithoutCreateAreRefused) {
    Mutex mutex;
    EXPECT_EQ(thrown_by([&] { mutex.wait(Mutex::kInfinite); }),
              error("Использование без инициализации", "MUTEX"));
    EXPECT_EQ(thrown_by([&] { mutex.release(); }),
              error("Использование без инициализации", "MUTEX"));
}

TEST(Mutex, TheHolderMayTakeItAgainWhileOthersTimeOut) {
    Mutex mutex;
    mutex.create();
    ASSERT_TRUE(mutex.wait(Mutex::kInfinite));
    ASSERT_TRUE(mutex.wait(0));
    bool other_got_it = true;
    Thrown other_release;
    // The attempt needs a second thread, since the holder's own wait would succeed.
    std::thread other([&] {
        other_got_it = mutex.wait(20);
        other_release = thrown_by([&] { mutex.release(); });
    });
    other.join();
    EXPECT_FALSE(other_got_it);
    EXPECT_EQ(other_release, system_code(EPERM));

    // Two takes need two releases; after just one, the infinite wait below would not return.
    mutex.release();
    mutex.release();
    std::thread later([&] {
        other_got_it = mutex.wait(Mutex::kInfinite);
        mutex.release();
    });
    later.join();
    EXPECT_TRUE(other_got_it);
}

}  // namespace
}  // namespace tilomat::testing
