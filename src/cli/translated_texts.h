#pragma once

#include <cstddef>

namespace tilomat {

struct TranslatedText {
    const char* source;
    const char* translation;
};

// The finished English texts of translations/tilomat_en.ts, made into a table at build time so
// that the command-line tool needs no Qt to read them.
extern const TranslatedText kEnglishTexts[];
extern const size_t kEnglishTextCount;

// Speaks English from now on.
void speak_english();

// Speaks the user's language (environment_language): installs the English table as the
// translator, or leaves the Russian texts.
void use_user_language();

}  // namespace tilomat
