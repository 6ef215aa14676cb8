#pragma once

#include "foundation/language.h"

namespace tilomat {

// Speaks the user's language: the first of the desktop's languages (QLocale's uiLanguages) and
// the messages locale choose (choose_language). After the application object, before any window.
void use_user_language();

// English installs the program's English texts; Russian leaves the program's own texts and
// installs Qt's Russian ones, for the buttons of its file dialogs and message boxes. A second
// call replaces what the first installed.
void use_language(Language language);

}  // namespace tilomat
