/*
 * Collects errors and checks the boxes a report turns them into: merging of repeats, order,
 * captions and shortening. Except in the last collector test, a ShownBoxes object takes the boxes
 * so they can be compared. The tests share the one collector that error_collector() returns, so
 * each must end with it reported and empty, or its records would appear in the next.
 */
#include "foundation/error_collector.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include "support/test_support.h"

namespace tilomat {
namespace {

using testing::Box;
using testing::empty_error;
using testing::ShownBoxes;
using testing::thrown_by;

// Message and tag together identify a record: the same message under IMG gets its own box. A count
// is added only from the second occurrence on.
TEST(ErrorCollector, RepeatsAreCountedInTheCaption) {
    ShownBoxes boxes;
    for (int i = 0; i < 5; ++i)
        error_collector().collect("Неверный формат", "BMP");
    error_collector().collect("Неверный формат", "IMG");
    EXPECT_EQ(boxes.report(), (std::vector<Box>{{"Ошибка (IMG)", "Неверный формат"},
                                                {"Ошибка (BMP) ... 5 шт", "Неверный формат"}}));
}

TEST(ErrorCollector, SystemCodesAndMessagesNeverMergeAndShowNewestFirst) {
    ShownBoxes boxes;
    error_collector().collect_code(ENOENT);
    error_collector().collect_code(EACCES);
    // This repeat merges with the first ENOENT although EACCES came between, and doesn't move the
    // record up: it is still shown last, as the oldest.
    error_collector().collect_code(ENOENT);
    // Code 0 has a text of its own and doesn't go through strerror.
    error_collector().collect_code(0);
    error_collector().collect("Неверный формат", "MF");
    EXPECT_EQ(boxes.report(),
              (std::vector<Box>{{"Ошибка (MF)", "Неверный формат"},
                                {"Системная ошибка", "Ошибка не определена"},
                                {"Системная ошибка", std::strerror(EACCES)},
                                {"Системная ошибка ... 2 шт", std::strerror(ENOENT)}}));
}

TEST(ErrorCollector, EmptyErrorShowsNothingAndReportEmptiesTheCollector) {
    ShownBoxes boxes;
    error_collector().collect(nullptr, nullptr);
    // An empty error counts as collected and can be rethrown, even though the report has no box
    // for it.
    EXPECT_FALSE(error_collector().empty());
    EXPECT_EQ(thrown_by([] { error_collector().rethrow_if_collected(); }), empty_error());
    EXPECT_TRUE(boxes.report().empty());
    EXPECT_TRUE(error_collector().empty());
    // A default Thrown means that nothing was thrown.
    EXPECT_EQ(thrown_by([] { error_collector().rethrow_if_collected(); }), testing::Thrown{});
    EXPECT_TRUE(boxes.report().empty());
}

TEST(ErrorCollector, LongTextsAreCutToFitWithoutSplittingACharacter) {
    ShownBoxes boxes;
    std::string message;
    while (message.size() < 300)
        message += "ж";  // two bytes each
    const std::string tag(40, 'T');
    error_collector().collect(message.c_str(), tag.c_str());
    error_collector().collect(message.c_str(), tag.c_str());
    const auto shown = boxes.report();
    ASSERT_EQ(shown.size(), 1u);
    // 254 bytes are 127 whole letters of two bytes. The tag is cut from 40 to 31 bytes, and the
    // count follows the cut tag, so it is not lost. Records that are too long still merge.
    EXPECT_EQ(shown[0].text, message.substr(0, 254));
    EXPECT_EQ(shown[0].caption, "Ошибка (" + tag.substr(0, 31) + ") ... 2 шт");
}

TEST(ErrorCollector, ManyRecordsSpanSeveralPoolBlocksAndAllAreShown) {
    ShownBoxes boxes;
    std::vector<std::string> texts;
    // The number makes each text different, so no two records merge and the count of boxes equals
    // the count of texts.
    for (int i = 0; i < 40; ++i)
        texts.push_back("message " + std::to_string(i));
    for (const auto& text : texts)
        error_collector().collect(text.c_str(), "T");
    const auto shown = boxes.report();
    ASSERT_EQ(shown.size(), texts.size());
    EXPECT_EQ(shown.front().text, texts.back());
    EXPECT_EQ(shown.back().text, texts.front());
}

TEST(ErrorCollector, CollectErrorsCatchesBothKinds) {
    ShownBoxes boxes;
    collect_errors([] { throw_error("Ошибка общей цепи", "STACK"); });
    collect_errors([] { throw_system_code(ENOMEM); });
    // A function that returns normally adds no record, so two boxes are expected from three calls.
    collect_errors([] {});
    EXPECT_EQ(boxes.report(), (std::vector<Box>{{"Системная ошибка", std::strerror(ENOMEM)},
                                                {"Ошибка (STACK)", "Ошибка общей цепи"}}));
}

// No ShownBoxes is made here, so the report writes each box as one line: caption, colon, text.
TEST(ErrorCollector, WithoutAPresenterTheBoxesGoToStandardError) {
    error_collector().collect("Неверный формат", "BMP");
    ::testing::internal::CaptureStderr();
    error_collector().report();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Ошибка (BMP): Неверный формат\n");
}

TEST(Errors, FormattedMessagesCarryTheirName) {
    const auto thrown =
        thrown_by([] { throw_error_with_name("Файл не найден:\n\n%s", "a\\\\b", "URL"); });
    EXPECT_EQ(thrown, testing::error("Файл не найден:\n\na\\\\b", "URL"));
}

}  // namespace
}  // namespace tilomat
