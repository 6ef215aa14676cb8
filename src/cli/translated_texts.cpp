#include "cli/translated_texts.h"

#include <cstring>
#include <string>

#include "foundation/language.h"
#include "foundation/translation.h"

namespace tilomat {

namespace {

// A few dozen texts, looked up once per line printed: a walk is quick enough.
std::string english(const char* source) {
    for (size_t i = 0; i < kEnglishTextCount; ++i) {
        if (std::strcmp(kEnglishTexts[i].source, source) == 0) return kEnglishTexts[i].translation;
    }
    return source;
}

}  // namespace

void speak_english() {
    set_translator(english);
}

void use_user_language() {
    if (environment_language() == Language::English) speak_english();
}

}  // namespace tilomat
