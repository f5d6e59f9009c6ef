#pragma once

#include <QObject>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>

class QAbstractNativeEventFilter;
class QSocketNotifier;
class QWidget;

namespace lendlist {

class EntryList;

// Every way out of the program other than the window's own close saves the list first: a signal
// that asks it to end (SIGTERM, SIGHUP, SIGINT, and every other one whose default would end it,
// see catchTerminationSignals), the session's end, the display server going away, the main
// window destroyed by another program. When that save fails, the list goes to a rescue copy,
// and only then is the reason and the copy's path told on standard error; the program ends
// with code 1. A session checkpoint saves without ending.
//
// The signal handlers only raise a flag and write one byte to a socket pair; the save runs on
// the GUI thread when the event loop sees it. Should the GUI thread be stuck in the window
// system, a watchdog thread breaks the display connection under it after a few seconds, and the
// GUI thread saves on the display's way out. Only the GUI thread ever touches the list.
class WaysOut : public QObject {
    Q_OBJECT
public:
    // Installs the signal handlers. Called first in main, so that no signal finds the program
    // without them: one that comes before the event loop runs waits for it. A signal that was
    // ignored when the program started (SIGHUP under nohup, SIGINT in the background) stays
    // ignored.
    static void catchTerminationSignals();

    explicit WaysOut(QObject* parent = nullptr);
    ~WaysOut() override;

    // From here on every way out saves through `save` (the reason when it failed) and rescues
    // `list` when it fails; a checkpoint saves with `goingOn` true; the list and the main window
    // must live until finish(). A signal that came before, while the main window was being made,
    // ends the program now: ended() is then true.
    void attach(std::function<std::optional<std::string>(bool goingOn)> save, const EntryList& list,
                const QWidget& mainWindow);
    bool ended() const { return mEnded; }

    // Called when the event loop has returned. A loop that ended without the window's close
    // (which hides the window once it has saved) is a way out too: the list is saved then.
    // Returns the program's exit code.
    int finish(int loopCode);

    // The session manager's request to save, for a checkpoint or before the session ends.
    void commitData();
    // A termination signal or a way out: save (or rescue), then leave the event loop.
    void end();

protected:
    // The quit that the session manager sends when the session ends comes while the main
    // window is still shown: it is a way out, not a close, so it saves without an error box.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void takeSignal();
    bool saveOrRescue(bool goingOn = false);
    void detach();
    // The process is ending outside the event loop: exit() (which Qt calls when the X server
    // has gone) or the warning Qt prints before it ends the process at once (Wayland).
    static void onProcessExit();
    static void onMessage(QtMsgType type, const QMessageLogContext& context, const QString& text);
    static void saveOnTheGuiThread(bool inExit);
    static void endIfSaved();
    void saveOnTheWayOut();

    std::function<std::optional<std::string>(bool)> mSave;
    const EntryList* mList = nullptr;
    const QWidget* mMainWindow = nullptr;
    std::string mTitle;
    QSocketNotifier* mNotifier = nullptr;
    std::unique_ptr<QAbstractNativeEventFilter> mOutsideDestroy;
    std::thread mWatchdog;
    bool mEndAsked = false;
    bool mEnded = false;
    int mExitCode = 0;
};

} // namespace lendlist
