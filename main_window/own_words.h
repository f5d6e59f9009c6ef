#pragma once

#include <QString>

class QCoreApplication;

namespace lendlist {

// The program's own words (its help, its line where no window can be opened) in the user's
// language: German and French come built into the program (translations/, made with Qt's
// lupdate and lrelease), any other language stays English. The messages of the list, its file
// and the error box are fixed texts and are never translated.
//
// Works before and without an application object, as the line where no window can be opened
// needs. Marked for lupdate as QCoreApplication::translate is (see translations/README.md).
QString ownWords(const char* context, const char* text);

// The words Qt's own classes print (QCommandLineParser's "Usage:", say), from Qt's installed
// translations for the user's language, installed into the application.
void installQtTranslation(QCoreApplication& application);

} // namespace lendlist
