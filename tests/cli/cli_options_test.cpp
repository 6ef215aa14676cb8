/*
 * Checks how a command line turns into options or an error, and how the name of a source turns
 * into the name of its tile. The parsing tests go through parse(), whose result holds either
 * options or an error text, so they assert that the options are there before looking inside them.
 * The naming tests hand plain strings to the functions that derive output names, recognise
 * pictures and find the file behind a source. Most tests walk a table of cases, and none of them
 * opens or creates the files they name.
 */
#include "cli/cli_options.h"

#include "cli/batch_names.h"
#include "cli/translated_texts.h"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace tilomat {
namespace {

// The messages checked here are the English ones, as a user of an English desktop reads them.
CliParse parse(std::vector<const char*> args) {
    // The language is set before each parse because later tests compare error texts word for word.
    // The arguments hold no program name: args[0] is already the first real argument.
    speak_english();
    return parse_cli(static_cast<int>(args.size()), args.data());
}

TEST(CliOptions, DefaultsAndBothOptionForms) {
    const CliParse plain = parse({"in.bmp", "out.bmp"});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->width);
    // Sizes and overlaps stay text as typed. An unset overlap_y remains distinguishable from a
    // given one, while overlap_x has the default "20".
    EXPECT_EQ(plain.options->overlap_x, "20");
    EXPECT_FALSE(plain.options->overlap_y);
    EXPECT_EQ(plain.options->source, "in.bmp");
    EXPECT_EQ(plain.options->output, "out.bmp");
    EXPECT_EQ(plain.options->blend, BlendMode::Linear);

    // Both spellings, "--name value" and "--name=value", are mixed in one line. After "--" a name
    // that begins with a dash is taken as a source, not as an option.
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

    // Help and version parse without a source or an output, although missing names are otherwise
    // an error.
    const CliParse help = parse({"--help"});
    ASSERT_TRUE(help.options);
    EXPECT_TRUE(help.options->help);
    const CliParse version = parse({"--version"});
    ASSERT_TRUE(version.options);
    EXPECT_TRUE(version.options->version);
}

TEST(CliOptions, EqualizeAndItsRadius) {
    const CliParse plain = parse({"in.bmp", "out.bmp"});
    ASSERT_TRUE(plain.options);
    EXPECT_FALSE(plain.options->equalize);
    // A radius of 0 means that none was given, with or without --equalize. An explicit 0 is
    // refused in MalformedCommandLines, so the two cannot be confused.
    EXPECT_EQ(plain.options->equalize_radius, 0);

    const CliParse on = parse({"--equalize", "in.bmp", "out.bmp"});
    ASSERT_TRUE(on.options) << on.error;
    EXPECT_TRUE(on.options->equalize);
    EXPECT_EQ(on.options->equalize_radius, 0);

    // The radius may come before the --equalize it depends on, so a missing --equalize cannot be
    // reported at the moment the radius is met.
    for (const auto& args : {std::vector<const char*>{"--equalize-radius", "64", "--equalize",
                                                      "--output-dir", "t", "a.jpg"},
                             std::vector<const char*>{"--equalize", "--equalize-radius=64",
                                                      "--output-dir", "t", "a.jpg"}}) {
        const CliParse both = parse(args);
        ASSERT_TRUE(both.options) << both.error;
        EXPECT_TRUE(both.options->equalize);
        EXPECT_EQ(both.options->equalize_radius, 64);
    }
    EXPECT_EQ(parse({"--equalize-radius", "9", "a", "b"}).error,
              "--equalize-radius goes with --equalize");
    // The whole value must be a number: "9x" is an error and is not read as 9.
    EXPECT_EQ(parse({"--equalize", "--equalize-radius", "9x", "a", "b"}).error,
              "--equalize-radius is a whole number of pixels above 0");
}

TEST(CliOptions, TheBatchFormTakesEveryNameAsASource) {
    // Options may stand between the names; the sources still gather in the order given.
    const CliParse batch = parse(
        {"--overlap-x", "9", "--output-dir", "tiles", "a.jpg", "b.png", "--format=png", "c.bmp"});
    ASSERT_TRUE(batch.options) << batch.error;
    EXPECT_EQ(batch.options->output_dir, "tiles");
    EXPECT_EQ(batch.options->format, "png");
    EXPECT_EQ(batch.options->sources, (std::vector<std::string>{"a.jpg", "b.png", "c.bmp"}));
    EXPECT_EQ(batch.options->overlap_x, "9");

    const CliParse one = parse({"--output-dir=tiles", "a.jpg"});
    ASSERT_TRUE(one.options) << one.error;
    // The format stays unset when it is not given, so code that uses the options has to handle its
    // absence.
    EXPECT_FALSE(one.options->format);
    EXPECT_EQ(one.options->sources, (std::vector<std::string>{"a.jpg"}));
}

TEST(CliOptions, MalformedCommandLines) {
    // Each line breaks one rule: width and height come only together, --format needs --output-dir,
    // values of --blend are matched by case, and a flag takes no value. The radius 99999999999
    // does not fit in 32 bits and must be refused, not wrapped.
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
        {"--equalize-radius", "9", "in.bmp", "out.bmp"},
        {"--equalize", "--equalize-radius", "0", "in.bmp", "out.bmp"},
        {"--equalize", "--equalize-radius", "-3", "in.bmp", "out.bmp"},
        {"--equalize", "--equalize-radius", "12px", "in.bmp", "out.bmp"},
        {"--equalize", "--equalize-radius=", "in.bmp", "out.bmp"},
        {"--equalize", "--equalize-radius", "99999999999", "in.bmp", "out.bmp"},
        {"--equalize=yes", "in.bmp", "out.bmp"},
        {"--blend", "Cut", "in.bmp", "out.bmp"},
        {"--blend=", "in.bmp", "out.bmp"},
        {"in.bmp", "out.bmp", "--blend"},
    };
    for (const auto& args : cases) {
        const CliParse result = parse(args);
        EXPECT_FALSE(result.options) << args[0];
        // A refusal must carry a text, since without options the error is all the caller has to
        // show.
        EXPECT_FALSE(result.error.empty()) << args[0];
    }
}

TEST(CliOptions, BatchOptionsInTheirGoodForms) {
    // The optional fields tell an option that was left out from one given with an empty or zero
    // value.
    struct Case {
        std::vector<const char*> args;
        bool recursive, skip_existing;
        std::optional<uint32_t> jobs;
        std::optional<std::string> report;
        std::optional<std::pair<uint32_t, uint32_t>> shard;
    };
    // "--report=" gives an empty name, not an unset one, and "0012" is decimal 12, not octal. The
    // shard count 999999999 has nine digits; the next test refuses the ten digits of 1000000000,
    // although that would fit in 32 bits.
    const Case cases[] = {
        {{"--output-dir", "t", "p"}, false, false, {}, {}, {}},
        {{"--recursive", "--skip-existing", "--jobs", "3", "--report", "r.jsonl", "--shard", "2/5",
          "--output-dir", "t", "p"},
         true,
         true,
         3,
         "r.jsonl",
         std::pair{2u, 5u}},
        {{"--output-dir=t", "--jobs=1", "--shard=0/1", "--report=", "p"},
         false,
         false,
         1,
         "",
         std::pair{0u, 1u}},
        {{"p", "--output-dir", "t", "--jobs", "0012", "--shard", "999999998/999999999"},
         false,
         false,
         12,
         {},
         std::pair{999999998u, 999999999u}},
    };
    for (const Case& c : cases) {
        const CliParse result = parse(c.args);
        ASSERT_TRUE(result.options) << result.error;
        const CliOptions& o = *result.options;
        EXPECT_EQ(o.sources, std::vector<std::string>{"p"});
        EXPECT_EQ(o.recursive, c.recursive) << c.args[0];
        EXPECT_EQ(o.skip_existing, c.skip_existing) << c.args[0];
        EXPECT_EQ(o.jobs, c.jobs) << c.args[0];
        EXPECT_EQ(o.report, c.report) << c.args[0];
        // Presence is asserted first because the lines below dereference o.shard.
        ASSERT_EQ(o.shard.has_value(), c.shard.has_value()) << c.args[0];
        if (c.shard) {
            EXPECT_EQ(o.shard->index, c.shard->first);
            EXPECT_EQ(o.shard->count, c.shard->second);
        }
    }
}

TEST(CliOptions, BatchOptionsInBadFormsSayWhatIsWrong) {
    const std::string bad_shard =
        "--shard takes K/N, two whole numbers with 0 <= K < N, such as 0/4";
    const std::string bad_jobs = "--jobs is a whole number above 0";
    // A shard of the wrong shape gets the general text, while two readable numbers that do not go
    // together get a text of their own. For 0/0 both rules are broken, and the one about N is
    // reported.
    const std::vector<std::pair<std::vector<const char*>, std::string>> cases = {
        {{"--shard", "4/4"}, "--shard 4/4: K must be below N (the shards of 4 are 0/4 to 3/4)"},
        {{"--shard=7/2"}, "--shard 7/2: K must be below N (the shards of 2 are 0/2 to 1/2)"},
        {{"--shard", "0/0"}, "--shard K/N needs N above 0"},
        {{"--shard", "1"}, bad_shard},
        {{"--shard", "1/"}, bad_shard},
        {{"--shard", "/4"}, bad_shard},
        {{"--shard", "-1/4"}, bad_shard},
        {{"--shard", "1/+4"}, bad_shard},
        {{"--shard", "a/4"}, bad_shard},
        {{"--shard", "1/4/2"}, bad_shard},
        {{"--shard", " 1/4"}, bad_shard},
        {{"--shard", "1.0/4"}, bad_shard},
        {{"--shard", "1/1000000000"}, bad_shard},
        {{"--shard="}, bad_shard},
        {{"--jobs", "0"}, bad_jobs},
        {{"--jobs", "-2"}, bad_jobs},
        {{"--jobs", "two"}, bad_jobs},
        {{"--jobs", "1.5"}, bad_jobs},
        {{"--jobs", ""}, bad_jobs},
        {{"--jobs", "10000000000"}, bad_jobs},
        {{"--recursive=yes"}, "--recursive takes no value"},
        {{"--skip-existing=1"}, "--skip-existing takes no value"},
    };
    for (const auto& [options, error] : cases) {
        // The options are followed by a complete batch line, so the bad option is the only
        // possible cause of the error.
        std::vector<const char*> args = options;
        args.insert(args.end(), {"--output-dir", "t", "p"});
        const CliParse result = parse(args);
        EXPECT_FALSE(result.options) << error;
        EXPECT_EQ(result.error, error);
    }
    // This case stays out of the table because the loop appends arguments, and --shard would then
    // have something after it.
    EXPECT_EQ(parse({"--output-dir", "t", "p", "--shard"}).error, "option --shard needs a value");
    // Without --output-dir there is no batch for them.
    for (const auto& [options, name] :
         std::vector<std::pair<std::vector<const char*>, std::string>>{
             {{"--recursive"}, "--recursive"},
             {{"--skip-existing"}, "--skip-existing"},
             {{"--jobs", "2"}, "--jobs"},
             {{"--report", "r.jsonl"}, "--report"},
             {{"--shard", "0/2"}, "--shard"}}) {
        // Two names make a valid single-tile line, leaving the batch option as the only fault.
        std::vector<const char*> args = options;
        args.insert(args.end(), {"in.bmp", "out.bmp"});
        EXPECT_EQ(parse(args).error, name + " goes with --output-dir");
    }
}

TEST(BatchOutputName, NamedAfterTheSourceInTheFolder) {
    // Only the last extension is dropped, so "sea.tar.JPG" becomes "sea.tar.bmp", and the leading
    // dot of ".hidden" does not start an extension. A doubled backslash or a "#" puts the name
    // after it, and a source that leaves no name becomes "tile".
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

// Names that hold folders never lead a tile out of the output folder.
TEST(BatchOutputName, StaysOnePlainNameInTheFolder) {
    // What follows the "#" or the doubled backslash is cut again at slashes and backslashes:
    // "../../escaped/x" leaves "x". A remainder of "." or ".." is no usable name and becomes
    // "tile".
    const std::tuple<const char*, const char*> cases[] = {
        {"::PNG#../../escaped/x", "out/x.png"},
        {"::PNG#..\\..\\up", "out/up.png"},
        {"::PNG#/etc/passwd", "out/passwd.png"},
        {"::PNG#..", "out/tile.png"},
        {"::PNG#a/.", "out/tile.png"},
        {"pack.dat\\\\..", "out/tile.png"},
        {"pack.dat\\\\../../x.jpg", "out/x.png"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(batch_output_name("out", source, "png"), expected) << source;
}

// A file found by walking is a path: its backslashes are part of its name.
TEST(BatchOutputName, ALiteralNameKeepsItsBackslashes) {
    // With the last argument true, only slashes separate, and "::" and "#" are ordinary characters
    // too. The ".." rule still holds.
    const std::tuple<const char*, const char*> cases[] = {
        {"photos/back\\slash.jpg", "out/back\\slash.png"},
        {"photos/two\\\\back.jpg", "out/two\\\\back.png"},
        {"photos/::PNG#x.jpg", "out/::PNG#x.png"},
        {"photos/..", "out/tile.png"},
    };
    for (const auto& [source, expected] : cases)
        EXPECT_EQ(batch_output_name("out", source, "png", true), expected) << source;
}

TEST(BatchNames, PictureExtensionsAndTheFileASourceIsReadFrom) {
    // The extension is matched whatever its case.
    for (const char* name : {"a.jpg", "b.JPEG", "c.png", "d.tif", "e.webp", "f.Bmp", "g.avi"})
        EXPECT_TRUE(names_a_picture(name)) << name;
    // Only the last extension counts, so "photo.jpg.txt" is no picture, and "jpg" without a dot
    // has no extension at all.
    for (const char* name : {"notes.txt", "jpg", "archive.dat", "photo.jpg.txt", "README"})
        EXPECT_FALSE(names_a_picture(name)) << name;
    // The file ends at the first doubled backslash, unless the name is literal, as in the next
    // check.
    EXPECT_EQ(file_of_source("pack.dat\\\\PIC\\\\V"), "pack.dat");
    EXPECT_EQ(file_of_source("pack.dat\\\\PIC", true), "pack.dat\\\\PIC");
    // A "::" source lives in the running program itself, which Linux exposes under this path.
    EXPECT_EQ(file_of_source("::IMAGES#MON"), "/proc/self/exe");
    // A single backslash does not end the file name here, although batch_output_name does cut
    // "dir\name.img" down to "name".
    EXPECT_EQ(file_of_source("dir\\name.img"), "dir\\name.img");
}

}  // namespace
}  // namespace tilomat
