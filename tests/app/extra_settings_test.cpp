/*
 * Checks how the settings kept in tlmat.ini are located, parsed, written and read back, with
 * damaged or missing input falling back to the defaults.
 */
#include "app/extra_settings.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace tilomat::testing {
namespace {

TEST(ExtraSettings, LivesBesideTheSettingsFile) {
    EXPECT_EQ(extra_settings_file_name("/home/u/.config/tilomat/tlmat.cfg"),
              "/home/u/.config/tilomat/tlmat.ini");
    EXPECT_EQ(extra_settings_file_name("/opt/tilomat/bin/tlmat.cfg"), "/opt/tilomat/bin/tlmat.ini");
    EXPECT_EQ(extra_settings_file_name("tlmat.cfg"), "tlmat.ini");
}

TEST(ExtraSettings, ReadsWhatItKnowsAndKeepsTheDefaultsForTheRest) {
    // Line ends, blanks, comments and unknown keys do not matter, but values must match exactly:
    // "CUT" and "yes" are ignored. A bad value leaves the earlier one standing, so "blend=cut"
    // survives a later "blend=sideways".
    const ExtraSettings cut_on{BlendMode::Cut, true};
    const std::pair<const char*, ExtraSettings> cases[] = {
        {"blend=cut\nequalize=1\n", cut_on},
        {"blend=cut\r\nequalize=1\r\n", cut_on},
        {"  blend = cut \n\n# a comment\ncolour=red\nequalize=1", cut_on},
        {"", {}},
        {"blend=CUT\nequalize=yes\n", {}},
        {"blend=\nequalize\n=1\n", {}},
        {"blend=linear\nblend=cut\nblend=sideways\n", {BlendMode::Cut, false}},
        {"\x89PNG\r\n\x1a\n\0\0\0\rIHDR", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(parse_extra_settings(text), expected) << text;
}

TEST(ExtraSettings, ASavedFileReadsBackAndAMissingOneGivesTheDefaults) {
    TempDir dir;
    const std::string file = dir.file("tlmat.ini");
    EXPECT_EQ(load_extra_settings(file), ExtraSettings{});
    // The two rounds differ in both fields, so the second save has to replace all that the first
    // one wrote; the bytes checked after the loop are the second round's.
    for (const ExtraSettings& settings :
         {ExtraSettings{BlendMode::Cut, false}, ExtraSettings{BlendMode::Linear, true}}) {
        save_extra_settings(file, settings);
        EXPECT_EQ(load_extra_settings(file), settings);
    }
    EXPECT_EQ(read_file(file), "blend=linear\nequalize=1\n");
    // A folder in its place, or one it cannot be written into: nothing is lost, nothing read.
    EXPECT_EQ(load_extra_settings(dir.path()), ExtraSettings{});
    // Loading falls back quietly, while a save that cannot write throws.
    EXPECT_ANY_THROW(save_extra_settings(dir.file("missing/tlmat.ini"), {}));
}

}  // namespace
}  // namespace tilomat::testing
