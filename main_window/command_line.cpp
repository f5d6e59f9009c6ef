#include "command_line.h"

#include "own_words.h"
#include "skin/brand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cstdio>

namespace lendlist {

namespace {

struct Options {
    QCommandLineOption help;
    QCommandLineOption version;
};

// The two options, described in the user's language where the words are there to take: the
// program's own from its translations, the parser's from Qt's.
Options describe(QCommandLineParser& parser)
{
    parser.setApplicationDescription(
        ownWords("CommandLine",
                 "Remembers who has your things: one sorted list of entries, kept in the file "
                 "Data.bvk in the folder the program is started from."));
    // The parser's own help option would add --help-all, whose list of Qt's options needs the
    // GUI application this answer does without.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  ownWords("CommandLine", "Displays this help."));
    parser.addOption(help);
    const QCommandLineOption version = parser.addVersionOption();
    // Qt's own options (-platform, -display, -style ...) are unknown here and taken by
    // QApplication later, so a failed parse is no error: only the two answers count. Read as
    // words, never as rows of single letters, or -reverse would ask for the version.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    return {help, version};
}

} // namespace

std::optional<int> answerCommandLine(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);

    QCommandLineParser parser;
    const Options options = describe(parser);
    parser.parse(arguments);
    if (!parser.isSet(options.help) && !parser.isSet(options.version))
        return std::nullopt;

    if (parser.isSet(options.version)) {
        std::printf("lendlist %s\n", brand::kVersion);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    // The usage line names the program as it was started, which the parser takes from the
    // application object: a core one is enough, and opens no display. Qt's words come with
    // it, so the help is told once more, now in the user's language.
    QCoreApplication application(argc, argv);
    installQtTranslation(application);
    QCommandLineParser told;
    describe(told);
    std::fputs(told.helpText().toLocal8Bit().constData(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
}

} // namespace lendlist
