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
    for (const char* name : {"tile.png", "tile.png.", "tile.png.abc", "tile.png.abcdefg",
                             "tile.png.ab-def", "tile.png-abcdef", "tile.pngxabcdef",
                             "tile.bmp.abcdef", "other.png.abcdef", "tile.png.abcd\xc3\xa9"}) {
        EXPECT_FALSE(is_temporary_name(name, "tile.png")) << name;
    }
    EXPECT_TRUE(is_temporary_name("tile.png.Zq81xA", "tile.png"));
}

}  // namespace
}  // namespace tilomat
