#include "cli/cli_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace tilomat {
namespace {

CliParse parse(std::vector<const char*> args) {
    return parse_cli(static_cast<int>(args.size()), args.data());
}

TEST(CliOptions, DefaultsAndBothOptionForms) {
    const CliParse plain = parse({"in.bmp", "out.bmp"});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->width);
    EXPECT_EQ(plain.options->overlap_x, "20");
    EXPECT_FALSE(plain.options->overlap_y);
    EXPECT_EQ(plain.options->source, "in.bmp");
    EXPECT_EQ(plain.options->output, "out.bmp");

    const CliParse full = parse({"--width", "300", "--height=200", "--overlap-x=12", "--overlap-y",
                                 "7", "--", "-odd name.bmp", "out.bmp"});
    ASSERT_TRUE(full.options) << full.error;
    EXPECT_EQ(full.options->width, "300");
    EXPECT_EQ(full.options->height, "200");
    EXPECT_EQ(full.options->overlap_x, "12");
    EXPECT_EQ(full.options->overlap_y, "7");
    EXPECT_EQ(full.options->source, "-odd name.bmp");

    const CliParse help = parse({"--help"});
    ASSERT_TRUE(help.options);
    EXPECT_TRUE(help.options->help);
    const CliParse version = parse({"--version"});
    ASSERT_TRUE(version.options);
    EXPECT_TRUE(version.options->version);
}

TEST(CliOptions, MalformedCommandLines) {
    const std::vector<std::vector<const char*>> cases = {
        {"--width", "10", "in.bmp", "out.bmp"},
        {"--height", "10", "in.bmp", "out.bmp"},
        {"in.bmp"},
        {"in.bmp", "out.bmp", "extra"},
        {"--colour", "red", "in.bmp", "out.bmp"},
        {"in.bmp", "out.bmp", "--overlap-x"},
    };
    for (const auto& args : cases) {
        const CliParse result = parse(args);
        EXPECT_FALSE(result.options) << args[0];
        EXPECT_FALSE(result.error.empty()) << args[0];
    }
}

}  // namespace
}  // namespace tilomat
