#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

// Ends the program politely when the session ends or a termination signal (SIGTERM, SIGHUP,
// SIGINT) arrives: the save runs first, so no change is lost. The signal handler only writes
// to a socket pair; the save runs on the GUI thread when the event loop reads it.
class SessionEnd : public QObject {
    Q_OBJECT
public:
    // `save` returns false when it failed; the program then exits with code 1.
    explicit SessionEnd(std::function<bool()> save, QObject* parent = nullptr);
    ~SessionEnd() override;

private:
    void end();

    std::function<bool()> mSave;
    QSocketNotifier* mNotifier = nullptr;
    bool mEnded = false;
};
