/*
 * Checks the text a user sees for file names that may hold control characters: shown_name quotes a
 * single name in shell style, and shown_text applies the same quoting to listed names inside a
 * longer message.
 */
#include "cli/shown_name.h"

#include <gtest/gtest.h>

#include <tuple>

namespace tilomat {
namespace {

TEST(ShownName, QuotesControlCharactersAsTheShellReadsThem) {
    // One control character is enough to have the name quoted: plain runs go into '...', control
    // runs into $'...'. A quote inside a plain run becomes '\'', while "it's me.jpg" stays bare.
    const std::tuple<std::string, std::string> cases[] = {
        {"photos/sea.jpg", "photos/sea.jpg"},
        {"it's me.jpg", "it's me.jpg"},
        {"Море.jpg", "Море.jpg"},
        {"a\033[31mred.jpg", "'a'$'\\033''[31mred.jpg'"},
        {"line\nbreak", "'line'$'\\n''break'"},
        {"\033\t", "$'\\033\\t'"},
        {"it's\r", "'it'\\''s'$'\\r'"},
        {std::string("nul\0", 4), "'nul'$'\\000'"},
        {"del\x7f", "'del'$'\\177'"},
    };
    for (const auto& [name, shown] : cases)
        EXPECT_EQ(shown_name(name), shown) << shown;
}

TEST(ShownText, ShowsEachNameQuotedAndNoOtherControlCharacter) {
    const std::string photo = "photos/es\033c.jpg", pack = "pack\033.dat";
    const std::string quoted = "'photos/es'$'\\033''c.jpg'";
    EXPECT_EQ(shown_text(photo + ": Файл не найден:\n\n" + photo, {photo}),
              quoted + ": Файл не найден:\n\n" + quoted);
    // The longer name first, though the shorter lies inside it.
    EXPECT_EQ(shown_text(pack + "\\\\PIC: " + pack, {pack, pack + "\\\\PIC"}),
              "'pack'$'\\033''.dat\\\\PIC': 'pack'$'\\033''.dat'");
    // With no names listed, the escape character becomes a question mark but the newline stays.
    EXPECT_EQ(shown_text("unknown \033[2J name\n", {}), "unknown ?[2J name\n");
    EXPECT_EQ(shown_text("plain\n\nlines", {"plain"}), "plain\n\nlines");
}

}  // namespace
}  // namespace tilomat
