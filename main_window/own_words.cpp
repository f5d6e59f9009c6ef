/*
 * Gives the program's own texts in the user's language through a translator loaded once from the
 * built-in resources, with the English source as fallback. installQtTranslation separately adds
 * Qt's installed translations to the application.
 */
#include "own_words.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace lendlist {

QString ownWords(const char* context, const char* text)
{
    // Loaded once, for the language of the environment (LC_ALL, LC_MESSAGES, LANG).
    static QTranslator* const translator = [] {
        auto* loaded = new QTranslator; // none found: it translates nothing
        (void)loaded->load(QLocale::system(), QStringLiteral("lendlist"), QStringLiteral("_"),
                           QStringLiteral(":/translations"));
        return loaded;
    }();
    const QString translated = translator->translate(context, text);
    // A text the translator lacks comes back empty, so the source text, read as UTF-8, stands
    // instead.
    return translated.isEmpty() ? QString::fromUtf8(text) : translated;
}

void installQtTranslation(QCoreApplication& application)
{
    auto* qtTranslation = new QTranslator(&application);
    // A failed load installs nothing and frees the translator.
    if (qtTranslation->load(QLocale(), QStringLiteral("qtbase"), QStringLiteral("_"),
                            QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTranslation);
    else
        delete qtTranslation;
}

} // namespace lendlist
