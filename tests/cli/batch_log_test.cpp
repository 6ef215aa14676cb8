/*
 * Checks the JSON lines of the batch log and the hash that shares out sources. Text goes through
 * json_string or batch_log_line and is then read back by parse_json_line, the tests' own reader,
 * so an escape counts as right only if the original bytes return. That reader has a test of its
 * own, since a lenient one would let bad lines pass. The start of a written line is also given to
 * begins_as_report, which must know it from other files.
 */
#include "cli/batch_log.h"

#include <gtest/gtest.h>

#include <tuple>

#include "cli/batch_sources.h"
#include "cli/report_target.h"
#include "json_line.h"

namespace tilomat {
namespace {

using testing::parse_json_line;

TEST(JsonString, EscapesWhatJsonNeedsAndKeepsEveryByte) {
    const std::tuple<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"photos/sea.jpg", R"("photos/sea.jpg")"},
        {"say \"hi\"\\now", R"("say \"hi\"\\now")"},
        {"a\nb\tc\rd", R"("a\nb\tc\rd")"},
        {std::string("\x00\x01\x1f\x7f", 4), R"("\u0000\u0001\u001f\u007f")"},
        {"Ошибка ü 日 😀", "\"Ошибка ü 日 😀\""},
        {"\xff", R"("\udcff")"},
        {"x\xc3", R"("x\udcc3")"},                              // cut short at the end
        {"\xe6\x97x", R"("\udce6\udc97x")"},                    // cut short inside
        {"\xc0\xaf", R"("\udcc0\udcaf")"},                      // overlong
        {"\xed\xa0\x80", R"("\udced\udca0\udc80")"},            // a surrogate
        {"\xf4\x90\x80\x80", R"("\udcf4\udc90\udc80\udc80")"},  // beyond U+10FFFF
        {"\x80sea", R"("\udc80sea")"},                          // a continuation byte alone
    };
    for (const auto& [text, json] : cases) {
        EXPECT_EQ(json_string(text), json) << json;
        // A reader gets the very bytes back.
        const auto object = parse_json_line("{\"name\": " + json_string(text) + "}");
        ASSERT_TRUE(object) << json;
        EXPECT_EQ(object->at("name"), text) << json;
    }
}

TEST(BatchLogLine, OneObjectPerLineWithTheStatusAndItsDetail) {
    // A nullopt in expected stands for JSON null, and numbers are held as their text, so 42
    // milliseconds is "42".
    struct Case {
        BatchStatus status;
        const char* error;
        testing::JsonObject expected;
    };
    // Names with a quote, a backslash and a newline: left raw, the newline would split the record
    // over two lines.
    const std::string source = "photos/a \"b\"\\c\n.jpg", output = "tiles/a \"b\"\\c\n.png";
    const Case cases[] = {
        {BatchStatus::Made,
         "",
         {{"source", source}, {"output", output}, {"status", "made"}, {"milliseconds", "42"}}},
        {BatchStatus::UpToDate,
         "",
         {{"source", source},
          {"output", output},
          {"status", "skipped"},
          {"reason", "up to date"},
          {"milliseconds", "42"}}},
        {BatchStatus::NotAPicture,
         "",
         {{"source", source},
          {"output", std::nullopt},
          {"status", "skipped"},
          {"reason", "not a picture"},
          {"milliseconds", "42"}}},
        {BatchStatus::DanglingLink,
         "",
         {{"source", source},
          {"output", std::nullopt},
          {"status", "skipped"},
          {"reason", "dangling link"},
          {"milliseconds", "42"}}},
        {BatchStatus::Failed,
         "Ошибка (IMGLD): Не удалось установить тип файла:\n\nphotos/x",
         {{"source", source},
          {"output", output},
          {"status", "failed"},
          {"error", "Ошибка (IMGLD): Не удалось установить тип файла:\n\nphotos/x"},
          {"milliseconds", "42"}}},
    };
    for (const Case& c : cases) {
        // The output name is passed for every status, yet the line must give null where no tile
        // belongs to the source: not a picture, or a dangling link.
        const std::string line = batch_log_line(source, output, c.status, c.error, 42);
        ASSERT_EQ(line.back(), '\n');
        // The first newline is also the last character, so the newlines inside names and error
        // text were escaped.
        EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
        const auto object = parse_json_line(std::string_view(line).substr(0, line.size() - 1));
        ASSERT_TRUE(object) << line;
        // Comparing whole objects also catches a member too many, such as a reason on a tile that
        // was made.
        EXPECT_EQ(*object, c.expected) << line;
    }
}

// The report's check of a file that is there already knows every line the report writes.
TEST(BatchLogLine, IsWhatAReportBeginsWith) {
    for (const auto status : {BatchStatus::Made, BatchStatus::Failed, BatchStatus::DanglingLink}) {
        // The source starts with a control byte and a byte outside UTF-8, so the check has to
        // accept escapes right after the opening quote.
        EXPECT_TRUE(begins_as_report(batch_log_line("\x01\xff\"", "t", status, "e", 1)));
    }
    // Near misses count as foreign: no space after the colon, an array around the object, or
    // another first member. So does an empty file.
    for (const char* other : {"", "{}", "{\"source\":\"a\"}", "[{\"source\": \"a\"}]",
                              "P6\n40 30\n255", "{\"output\": \"a\"}"}) {
        EXPECT_FALSE(begins_as_report(other)) << other;
    }
}

TEST(JsonLineReader, RefusesWhatIsNotStrictJson) {
    // In turn: a raw control byte, a raw byte outside UTF-8, an unknown escape, a lone high
    // surrogate, a missing brace, a trailing comma, text after the object and a repeated name.
    for (const char* line :
         {"{\"a\": \"\x01\"}", "{\"a\": \"\xff\"}", "{\"a\": \"\\x\"}", "{\"a\": \"\\ud800\"}",
          "{\"a\": \"b\"", "{\"a\": 1,}", "{\"a\": 1} x", "{\"a\": 1, \"a\": 2}"}) {
        EXPECT_FALSE(parse_json_line(line)) << line;
    }
    // A full surrogate pair, null and a plain number are accepted, so the refusals above are not
    // due to a reader that refuses everything.
    EXPECT_TRUE(parse_json_line("{\"a\": \"\\ud83d\\ude00\", \"b\": null, \"c\": 7}"));
}

// The hash that picks a source's shard is FNV-1a: the published values of the 64-bit form.
TEST(StableHash, IsSixtyFourBitFnv1a) {
    // With no bytes to mix in, the result is the starting value itself.
    EXPECT_EQ(stable_hash(""), 0xcbf29ce484222325u);
    EXPECT_EQ(stable_hash("a"), 0xaf63dc4c8601ec8cu);
    EXPECT_EQ(stable_hash("foobar"), 0x85944171f73967e8u);
    // One step written out: XOR with the byte, then multiply, wrapping at 64 bits. The byte must
    // count as 255; a signed char widened to -1 would flip all the upper bits and put such names
    // in other shards.
    EXPECT_EQ(stable_hash("\xff"), (0xcbf29ce484222325u ^ 0xffu) * 0x100000001b3u);
}

}  // namespace
}  // namespace tilomat
