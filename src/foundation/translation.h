#pragma once

#include <functional>
#include <string>

// The program's texts are written in Russian, the source language of the translation files
// (translations/*.ts, kept up to date by lupdate: see the README). Where a text is written it is
// marked with Text::ru, or looked up at once with Text::tr; lupdate collects both under the
// context "Text". A text is looked up where it is shown, or where an error carrying it is
// thrown, so that code which only passes texts along stays as it is.
//
// Text is the one name outside the namespace: lupdate names a text's context after the class as
// the call writes it, and resolves a global class the same way from every scope.
struct Text {
    // Marks a text for the translation files and gives it back as it is.
    static constexpr const char* ru(const char* source) { return source; }
    // The text in the language of the installed translator; the text itself without one, or when
    // the translator lacks it.
    static std::string tr(const char* source);
};

namespace tilomat {

inline constexpr char kTextContext[] = "Text";

// Gives a source text's translation, or the source text when it has none. Called from any
// thread: errors are thrown, and so translated, on worker threads too.
using Translator = std::function<std::string(const char* source)>;

// Installs the translator, before any other thread runs; an empty one leaves the Russian texts.
void set_translator(Translator translator);
bool has_translator();
// The installed translator, empty when there is none.
Translator& installed_translator();

}  // namespace tilomat
