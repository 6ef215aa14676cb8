#pragma once

#include <string>
#include <string_view>

namespace tilomat {

// The languages the program speaks: its own, Russian, and English for everyone else.
enum class Language { Russian, English };

// Russian when the first language of the user's list is Russian, and when the messages locale
// names no language at all (unset, C, C.UTF-8, POSIX: what a bare session or a script runs in,
// where the C library, too, ignores LANGUAGE); English for any other. Both arguments take any
// form the environment or Qt gives: "ru", "ru_RU.UTF-8", "ru-RU", "de_DE@euro".
Language choose_language(std::string_view first_ui_language, std::string_view messages_locale);

// The locale the C library takes messages from: the first of LC_ALL, LC_MESSAGES and LANG that
// is set and not empty, or "".
std::string messages_locale();

// The first entry of LANGUAGE's colon-separated list, or messages_locale() without one: the
// first of the user's languages, as Qt reads it on Linux.
std::string first_ui_language();

// choose_language from the environment.
Language environment_language();

}  // namespace tilomat
