/*
 * Keeps one process-wide translator, which Text::tr consults on each call.
 */
#include "foundation/translation.h"

namespace tilomat {

// A function-local static is built on first use, so it is ready even during other files' static
// initialisation.
Translator& installed_translator() {
    static Translator instance;
    return instance;
}

void set_translator(Translator replacement) {
    installed_translator() = std::move(replacement);
}

bool has_translator() {
    return static_cast<bool>(installed_translator());
}

}  // namespace tilomat

std::string Text::tr(const char* source) {
    const tilomat::Translator& translate = tilomat::installed_translator();
    return translate ? translate(source) : std::string(source);
}
