#include "streams/replace_file.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace tilomat {
namespace {

// The names a killed writer leaves are known by their form: the one a real write uses, and no
// other file of the folder.
TEST(ReplaceFile, ItsTemporaryNamesAreKnownByTheirForm) {
    testing::TempDir dir;
    std::string temporary;
    replace_file(dir.file("tile.png"), [&](FileMemory&) {
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            temporary = entry.path().filename().string();
    });
    EXPECT_TRUE(is_temporary_name(temporary, "tile.png")) << temporary;
    // A user's "tile.png.backup" is no leftover of ours.
    for (const char* name : {"tile.png", "tile.png.tmp-", "tile.png.tmp-abc", "tile.png.backup",
                             "tile.png.tmp-abcdefg", "tile.png.tmp-ab-def", "tile.png-tmp-abcdef",
                             "tile.bmp.tmp-abcdef", "other.png.tmp-abcdef",
                             "tile.png.tmp-abcd\xc3\xa9"}) {
        EXPECT_FALSE(is_temporary_name(name, "tile.png")) << name;
    }
    EXPECT_TRUE(is_temporary_name("tile.png.tmp-Zq81xA", "tile.png"));
}

}  // namespace
}  // namespace tilomat
