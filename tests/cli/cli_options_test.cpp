#include "cli/cli_options.h"

#include "cli/batch_names.h"

#include <gtest/gtest.h>

#include <tuple>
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
    EXPECT_EQ(plain.options->blend, BlendMode::Linear);

    const CliParse full = parse({"--width", "300", "--height=200", "--overlap-x=12", "--overlap-y",
                                 "7", "--", "-odd name.bmp", "out.bmp"});
    ASSERT_TRUE(full.options) << full.error;
    EXPECT_EQ(full.options->width, "300");
    EXPECT_EQ(full.options->height, "200");
    EXPECT_EQ(full.options->overlap_x, "12");
    EXPECT_EQ(full.options->overlap_y, "7");
    EXPECT_EQ(full.options->source, "-odd name.bmp");

    for (const auto& [args, blend] :
         {std::pair{std::vector<const char*>{"--blend", "cut", "a.bmp", "b.bmp"}, BlendMode::Cut},
          std::pair{std::vector<const char*>{"--blend=linear", "a.bmp", "b.bmp"},
                    BlendMode::Linear},
          std::pair{std::vector<const char*>{"--blend=cut", "--output-dir", "t", "a.bmp"},
                    BlendMode::Cut}}) {
        const CliParse parsed = parse(args);
        ASSERT_TRUE(parsed.options) << parsed.error;
        EXPECT_EQ(parsed.options->blend, blend) << args[0];
    }

    const CliParse help = parse({"--help"});
    ASSERT_TRUE(help.options);
    EXPECT_TRUE(help.options->help);
    const CliParse version = parse({"--version"});
    ASSERT_TRUE(version.options);
    EXPECT_TRUE(version.options->version);
}

TEST(CliOptions, TheBatchFormTakesEveryNameAsASource) {
    const CliParse batch = parse(
        {"--overlap-x", "9", "--output-dir", "tiles", "a.jpg", "b.png", "--format=png", "c.bmp"});
    ASSERT_TRUE(batch.options) << batch.error;
    EXPECT_EQ(batch.options->output_dir, "tiles");
    EXPECT_EQ(batch.options->format, "png");
    EXPECT_EQ(batch.options->sources, (std::vector<std::string>{"a.jpg", "b.png", "c.bmp"}));
    EXPECT_EQ(batch.options->overlap_x, "9");

    const CliParse one = parse({"--output-dir=tiles", "a.jpg"});
    ASSERT_TRUE(one.options) << one.error;
    EXPECT_FALSE(one.options->format);
    EXPECT_EQ(one.options->sources, (std::vector<std::string>{"a.jpg"}));
}

TEST(CliOptions, MalformedCommandLines) {
    const std::vector<std::vector<const char*>> cases = {
        {"--width", "10", "in.bmp", "out.bmp"},
        {"--height", "10", "in.bmp", "out.bmp"},
        {"in.bmp"},
        {"in.bmp", "out.bmp", "extra"},
        {"--colour", "red", "in.bmp", "out.bmp"},
        {"in.bmp", "out.bmp", "--overlap-x"},
        {"--output-dir", "tiles"},
        {"--format", "png", "in.bmp", "out.png"},
        {"--format", "gif", "--output-dir", "tiles", "in.bmp"},
        {"--blend", "Cut", "in.bmp", "out.bmp"},
        {"--blend=", "in.bmp", "out.bmp"},
        {"in.bmp", "out.bmp", "--blend"},
    };
    for (const auto& args : cases) {
        const CliParse result = parse(args);
        EXPECT_FALSE(result.options) << args[0];
        EXPECT_FALSE(result.error.empty()) << args[0];
    }
}

TEST(BatchOutputName, NamedAfterTheSourceInTheFolder) {
    const std::tuple<const char*, const char*, const char*, const char*> cases[] = {
        {"tiles", "photos/sea.jpg", "png", "tiles/sea.png"},
        {"tiles/", "sea.tar.JPG", "bmp", "tiles/sea.tar.bmp"},
        {"out", "pack.dat\\\\INNER\\\\V", "bmp", "out/V.bmp"},
        {"out", "dir\\name.img", "png", "out/name.png"},
        {"out", "::IMAGES", "png", "out/::IMAGES.png"},
        {"out", "::IMAGES#MON", "png", "out/MON.png"},
        {"out", "photos/.hidden", "png", "out/.hidden.png"},
        {"out", "photos/", "png", "out/tile.png"},
    };
    for (const auto& [folder, source, format, expected] : cases)
        EXPECT_EQ(batch_output_name(folder, source, format), expected) << source;
}

}  // namespace
}  // namespace tilomat
