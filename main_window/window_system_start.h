#pragma once

#include <QtGlobal>

namespace lendlist {

// Holds back what Qt reports while the application object connects to the window system.
// Should no window system be reachable (no display given, a display that refuses the
// connection, a Wayland compositor that is not there), Qt ends the program with an abort and
// a core dump after several lines of plugin advice; instead, the program then prints one line
// on standard error, naming the cause Qt found, and ends with exit code 1. Once the connection
// stands, connected() passes the held messages on as Qt would have printed them.
class WindowSystemStart {
public:
    WindowSystemStart();
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;

    void connected();

private:
    QtMessageHandler mPrevious;
    bool mHolding = true;
};

} // namespace lendlist
