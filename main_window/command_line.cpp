#include "command_line.h"

#include "skin/brand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

std::optional<int> answerCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Remembers who has your things: one sorted list of entries, kept in the "
                       "file Data.bvk in the folder the program is started from."));
    // The parser's own help option would add --help-all, whose list of Qt's options needs the
    // GUI application this answer does without.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // Qt's own options (-platform, -display, -style ...) are unknown here and taken by
    // QApplication later, so a failed parse is no error: only the two answers count. Read as
    // words, never as rows of single letters, or -reverse would ask for the version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.parse(arguments);
    if (!parser.isSet(help) && !parser.isSet(version))
        return std::nullopt;

    if (parser.isSet(version)) {
        std::printf("lendlist %s\n", lendlist::brand::kVersion);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The usage line names the program as it was started, which the parser takes from the
    // application object: a core one is enough, and opens no display.
    const QCoreApplication application(argc, argv);
    std::fputs(parser.helpText().toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}
