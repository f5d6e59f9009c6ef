#pragma once

#include <QApplication>
#include <functional>

// The application object: its title comes from the program file's name, and every exception
// that escapes an event handler ends up here and is shown in the error box, after which the
// program goes on with the state reached so far.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // "/usr/bin/lendlist" -> "Lendlist", "MyList" -> "Mylist", "A.B" -> "A".
    static QString titleFromProgramFile(const QString& programPath);
    static QString title();

    // The message as the error box shows it: a full stop is added after a last character that
    // sorts above ".".
    static QString errorBoxText(const QString& message);

    // The error box: critical icon, one OK button, the title as caption, modal over the
    // program's windows and centred over the one the error belongs to.
    static void reportError(const QString& message);

    // Runs an action as an event handler runs: an exception ends it and is reported. The
    // controls call their handlers through this, so that an error never unwinds through Qt's
    // own event dispatch; notify() catches whatever else escapes.
    static void runReportingErrors(const std::function<void()>& action);
};
