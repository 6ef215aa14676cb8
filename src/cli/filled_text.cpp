/*
 * Translates the format first, then fills its placeholders from left to right; values left over
 * once no "%s" remains are dropped.
 */
#include "cli/filled_text.h"

#include "foundation/translation.h"

namespace tilomat {

std::string filled_text(const char* format, std::initializer_list<std::string_view> values) {
    std::string text = Text::tr(format);
    size_t at = 0;
    for (const std::string_view value : values) {
        at = text.find("%s", at);
        if (at == std::string::npos) break;
        text.replace(at, 2, value);
        at += value.size();
    }
    return text;
}

}  // namespace tilomat
