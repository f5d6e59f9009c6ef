#pragma once

#include <QApplication>

#include <exception>

namespace lendlist {

// The application object: its title comes from the program file's name, and it shows the error
// box, in which the main window's commands report what failed; the program then goes on with
// the state reached so far.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    // "/usr/bin/lendlist" -> "Lendlist", "MyList" -> "Mylist", "A.B" -> "A".
    static QString titleFromProgramFile(const QString& programPath);
    static QString title();

    // The message as the error box shows it: a full stop is added after a last character that
    // sorts above ".".
    static QString errorBoxText(const QString& message);
    static QString errorBoxText(const std::exception& error);

    // The error box: critical icon, one OK button, the title as caption, modal over the
    // program's windows and centred over the one the error belongs to.
    // The cause, when there is one, is shown below the message.
    // Where memory is too short for a box (see roomForErrorBox), the message and its cause go
    // to standard error instead. An allocation that failed is told as "Out of memory".
    static void reportError(const QString& message, const QString& cause = {});
    static void reportError(const std::exception& error);
    // Whether there is memory to make an error box now. Qt's widgets do not fail gently when an
    // allocation fails: a box begun without the memory it needs ends the program at once.
    static bool roomForErrorBox();
    // The system's error text that an error of the data file carries; empty for others.
    static QString causeOf(const std::exception& error);

private:
    static void tellOnStandardError(const QString& message, const QString& cause) noexcept;
};

} // namespace lendlist
