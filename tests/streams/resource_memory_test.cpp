#include "streams/resource_memory.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::bytes_of;
using testing::error;
using testing::system_code;
using testing::thrown_by;

// The fixtures under tests/fixtures/resources are embedded into this suite.

TEST(ResourceMemory, GivesTheEmbeddedBytesInPlace) {
    ResourceMemory text("TEXT", "TESTS");
    EXPECT_TRUE(text.valid());
    EXPECT_EQ(text.size(), 14);
    const std::vector<uint8_t> bytes = bytes_of(text);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "embedded bytes");
    ResourceMemory again("TEXT", "TESTS");
    EXPECT_EQ(again.lock(), text.lock());
    EXPECT_EQ(text.pin(), text.lock());
    text.unlock();
}

TEST(ResourceMemory, MissingOrEmptyResourcesAreSystemErrors) {
    EXPECT_EQ(thrown_by([] { ResourceMemory r("NOPE", "TESTS"); }), system_code(ENOENT));
    // Names and types are compared exactly.
    EXPECT_EQ(thrown_by([] { ResourceMemory r("text", "TESTS"); }), system_code(ENOENT));
    EXPECT_EQ(thrown_by([] { ResourceMemory r("TESTS", "TEXT"); }), system_code(ENOENT));
    EXPECT_EQ(thrown_by([] { ResourceMemory r("EMPTY", "TESTS"); }), system_code(ENODATA));
}

TEST(ResourceMemory, NeverChangesItsSize) {
    ResourceMemory text("TEXT", "TESTS");
    const auto locked = error("Попытка изменить заблокированный объект", "MEM");
    EXPECT_EQ(thrown_by([&] { text.resize(20); }), locked);
    EXPECT_EQ(thrown_by([&] { text.write("bytes!", 9, 6); }), locked);
    // Inside its size the program's copy takes writes, and every object over it sees them.
    text.write("E", 0, 1);
    EXPECT_EQ(ResourceMemory("TEXT", "TESTS").lock()[0], 'E');
    text.write("e", 0, 1);
    EXPECT_EQ(text.size(), 14);
}

}  // namespace
}  // namespace tilomat
