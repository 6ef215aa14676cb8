/*
 * Picks Russian or English from environment variables: environment_language reads the user's list
 * and the messages locale, and choose_language compares their bare codes. An unset variable and an
 * empty one count the same throughout.
 */
#include "foundation/language.h"

#include <cstdlib>

namespace tilomat {

namespace {

// The view points into getenv's own storage, so it must be copied before the environment changes.
std::string_view environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// "ru_RU.UTF-8", "ru-RU" and "ru@latin" all name the language "ru".
std::string_view language_code(std::string_view locale) {
    return locale.substr(0, locale.find_first_of("_-.@"));
}

bool names_no_language(std::string_view locale) {
    const std::string_view code = language_code(locale);
    return code.empty() || code == "C" || code == "POSIX";
}

}  // namespace

Language choose_language(std::string_view first_ui_language, std::string_view messages_locale) {
    // This test comes first: LANG=C.UTF-8 cuts to "C", so even LANGUAGE=en gives Russian.
    if (names_no_language(messages_locale)) return Language::Russian;
    return language_code(first_ui_language) == "ru" ? Language::Russian : Language::English;
}

std::string messages_locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        if (const std::string_view value = environment(name); !value.empty())
            return std::string(value);
    }
    return {};
}

std::string first_ui_language() {
    const std::string_view list = environment("LANGUAGE");
    // Without a colon, find gives npos and substr takes the whole list; ":en" has an empty first
    // entry and falls back to the locale.
    const std::string_view first = list.substr(0, list.find(':'));
    return first.empty() ? messages_locale() : std::string(first);
}

Language environment_language() {
    return choose_language(first_ui_language(), messages_locale());
}

}  // namespace tilomat
