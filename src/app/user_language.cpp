/*
 * Chooses the interface language and points both Qt's translator and the program's own text lookup
 * at it.
 */
#include "app/user_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

#include "foundation/translation.h"

namespace tilomat {

void use_user_language() {
    // value(0) gives an empty string when the list is empty, where first() would need an entry.
    const QString first = QLocale::system().uiLanguages().value(0);
    use_language(choose_language(first.toStdString(), messages_locale()));
}

void use_language(Language language) {
    // The application owns the translator and may delete it first; QPointer then turns null, and
    // deleting null does nothing.
    static QPointer<QTranslator> installed;
    delete installed;  // a translator leaves the application as it goes
    installed = new QTranslator(QCoreApplication::instance());
    const bool loaded =
        language == Language::Russian
            ? installed->load(QStringLiteral("qtbase_ru"),
                              QLibraryInfo::path(QLibraryInfo::TranslationsPath))
            : installed->load(QStringLiteral("tilomat_en"), QStringLiteral(":/translations"));
    // Without its file a language keeps Qt's English, or the program's Russian.
    if (loaded) QCoreApplication::installTranslator(installed);
    if (language == Language::Russian) {
        // The program's source texts are Russian themselves, so they need no lookup.
        set_translator(nullptr);
    } else {
        set_translator([](const char* source) {
            // translate returns the source text when it finds no translation.
            return QCoreApplication::translate(kTextContext, source).toStdString();
        });
    }
}

}  // namespace tilomat
