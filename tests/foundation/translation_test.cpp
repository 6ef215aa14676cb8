/*
 * Checks translation in two parts. The first installs a small translator and follows a text from
 * the throw to the error box: messages are translated when thrown, captions when reported. The
 * second parses the shipped English translation file and compares it with the program's texts,
 * both for completeness and against a fresh extraction by lupdate. The parser is a few string
 * searches that rely on the layout of Qt's ts files, not a general XML reader.
 */
#include "foundation/translation.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/error_collector.h"
#include "foundation/errors.h"
#include "support/test_support.h"

namespace tilomat {
namespace {

// A translator of a few texts for the length of a test.
class Translated : public ::testing::Test {
  protected:
    void SetUp() override {
        set_translator([](const char* source) -> std::string {
            // Static, so the map is built once, at the first lookup. A text without an entry comes
            // back as it is, which the tests below use as the untranslated case.
            static const std::map<std::string, std::string> english{
                {"Неверный формат", "Invalid format"},
                {"Файл не найден:\n\n%s", "File not found:\n\n%s"},
                {"Ошибка", "Error"},
                {"Системная ошибка", "System error"},
                {"шт", "times"},
            };
            const auto it = english.find(source);
            return it != english.end() ? it->second : source;
        });
    }
    // The translator is global; left in place, it would turn the texts of later tests into
    // English.
    void TearDown() override { set_translator(nullptr); }
};

// Takes a plain function pointer, so the lambdas passed in can't capture. If nothing is thrown,
// the result is an empty record.
c_err_s thrown(void (*raise)()) {
    try {
        raise();
    } catch (const c_err_s& error) {
        return error;
    }
    return {};
}

TEST(Translation, WithoutATranslatorTheRecordCarriesTheTextItself) {
    // Static so that the lambda can use it without a capture.
    static const char* const kMessage = "Неверный формат";
    const c_err_s error = thrown([] { throw_error(kMessage, "IMG"); });
    // Compares pointers, not characters: without a translator the record holds the very pointer it
    // was given.
    EXPECT_EQ(error.message, kMessage);
    EXPECT_EQ(Text::tr("Неверный формат"), "Неверный формат");
}

TEST_F(Translated, AnErrorIsTranslatedWhereItIsThrown) {
    const c_err_s plain = thrown([] { throw_error("Неверный формат", "IMG"); });
    EXPECT_STREQ(plain.message, "Invalid format");
    EXPECT_STREQ(plain.tag, "IMG");
    // The name goes into the translated format untouched, even where it reads like a text.
    const c_err_s named =
        thrown([] { throw_error_with_name("Файл не найден:\n\n%s", "Неверный формат", "URL"); });
    EXPECT_STREQ(named.message, "File not found:\n\nНеверный формат");
    const c_err_s unknown = thrown([] { throw_error("Нет такого текста", "X"); });
    EXPECT_STREQ(unknown.message, "Нет такого текста");
}

TEST_F(Translated, TheBoxesCaptionsAreTranslatedAndTheTagsStay) {
    std::vector<std::string> shown;
    ErrorCollector collector;
    for (int i = 0; i < 3; ++i)
        collector.collect("Invalid format", "BMP");
    // The text for code 0 has no entry in the map, so it stays in Russian under a translated
    // caption.
    collector.collect_code(0);
    collector.report_to([&](const std::string& caption, const std::string& text) {
        shown.push_back(caption + ": " + text);
    });
    EXPECT_THAT(shown, ::testing::ElementsAre("System error: Ошибка не определена",
                                              "Error (BMP) ... 3 times: Invalid format"));
}

// The conversions of a printf format, in order: a translation must take the same arguments.
std::vector<std::string> conversions(const std::string& format) {
    std::vector<std::string> found;
    for (size_t at = format.find('%'); at != std::string::npos; at = format.find('%', at)) {
        // Skips flags, width, precision and length to reach the conversion letter, so "%s: %5d"
        // gives "%s" and "%5d". For "%%" the second sign is the end, and stepping past it keeps it
        // from starting another conversion.
        const size_t end = format.find_first_not_of("-+ #0123456789.hlz", at + 1);
        if (end == std::string::npos) break;
        found.push_back(format.substr(at, end + 1 - at));
        at = end + 1;
    }
    return found;
}

std::string xml_text(std::string text) {
    // &amp; comes last, so that "&amp;lt;" becomes "&lt;" and is not decoded again to "<".
    for (const auto& [entity, character] : std::vector<std::pair<std::string, std::string>>{
             {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}}) {
        // The step past the inserted character keeps a new "&" from joining what follows:
        // "&amp;amp;" gives "&amp;".
        for (size_t at = 0; (at = text.find(entity, at)) != std::string::npos; ++at)
            text.replace(at, entity.size(), character);
    }
    return text;
}

struct Entry {
    std::string source, translation;
    bool finished;
};

// The text between open and close from at on; at moves past close.
std::string element(const std::string& ts, size_t& at, const std::string& open,
                    const std::string& close) {
    const size_t begin = ts.find(open, at) + open.size();
    const size_t end = ts.find(close, begin);
    at = end + close.size();
    return ts.substr(begin, end - begin);
}

std::vector<Entry> entries(const std::string& ts) {
    std::vector<Entry> found;
    // Each element() call moves at past its closing tag, so the next search begins after this
    // message's translation.
    for (size_t at = ts.find("<message>"); at != std::string::npos; at = ts.find("<message>", at)) {
        const std::string source = element(ts, at, "<source>", "</source>");
        // The opening tag is left without its ">", so that its attributes are taken along and can
        // be examined.
        const std::string translation = element(ts, at, "<translation", "</translation>");
        const size_t text = translation.find('>');
        // For " type="unfinished">Error" the part before ">" holds type=, so the entry is
        // unfinished; for ">Error" that part is empty and the entry is finished.
        const bool finished = translation.substr(0, text).find("type=") == std::string::npos;
        found.push_back({xml_text(source), xml_text(translation.substr(text + 1)), finished});
    }
    return found;
}

// Every text of the program has a finished English translation that takes the same arguments
// and keeps the same line breaks.
TEST(EnglishTexts, EveryTextIsTranslated) {
    const std::vector<Entry> all =
        entries(testing::read_file(TILOMAT_SOURCE_DIR "/translations/tilomat_en.ts"));
    // Guards the loop below, which would pass without checking anything if the parser found no
    // entries.
    ASSERT_GT(all.size(), 60u);
    for (const Entry& e : all) {
        EXPECT_TRUE(e.finished) << e.source;
        EXPECT_FALSE(e.translation.empty()) << e.source;
        // Order counts too: a translation that swaps "%s" and "%d" would take its arguments
        // wrongly.
        EXPECT_EQ(conversions(e.translation), conversions(e.source)) << e.source;
        EXPECT_EQ(std::count(e.translation.begin(), e.translation.end(), '\n'),
                  std::count(e.source.begin(), e.source.end(), '\n'))
            << e.source;
    }
}

// The translation file holds exactly the texts the sources mark: lupdate finds nothing new.
TEST(EnglishTexts, TheFileIsUpToDateWithTheSources) {
    const testing::TempDir dir;
    const std::string fresh = dir.file("fresh.ts");
    // The alias makes lupdate collect texts marked with ru as well as tr. Its output is discarded,
    // so only the exit status and the fresh file tell how it went.
    const std::string command = std::string(TILOMAT_LUPDATE) +
                                " -silent -tr-function-alias tr+=ru -locations none -no-obsolete " +
                                testing::shell_quoted(TILOMAT_SOURCE_DIR "/src") + " -ts " +
                                testing::shell_quoted(fresh) + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    // Sets drop texts that occur more than once and keep both sides sorted, as set_difference
    // requires.
    std::set<std::string> marked, translated;
    for (const Entry& e : entries(testing::read_file(fresh)))
        marked.insert(e.source);
    for (const Entry& e :
         entries(testing::read_file(TILOMAT_SOURCE_DIR "/translations/tilomat_en.ts"))) {
        translated.insert(e.source);
    }
    std::vector<std::string> new_texts, gone_texts;
    // Run in both directions: first texts in the sources that the file lacks, then texts in the
    // file that the sources no longer mark.
    std::ranges::set_difference(marked, translated, std::back_inserter(new_texts));
    std::ranges::set_difference(translated, marked, std::back_inserter(gone_texts));
    const char* const advice = "cmake --build build/release --target update_translations";
    EXPECT_THAT(new_texts, ::testing::IsEmpty()) << advice;
    EXPECT_THAT(gone_texts, ::testing::IsEmpty()) << advice;
}

}  // namespace
}  // namespace tilomat
