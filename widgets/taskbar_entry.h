#pragma once

class QWidget;

namespace lendlist {

// Keeps a window that belongs to the main window (the about window, a message box) off the
// taskbar and the pager: the main window is the program's only entry there. Qt marks such a
// window as transient for its owner, which most window managers take as no entry of its own,
// but some (icewm) list transient windows too unless the window asks to be skipped. Asked of
// X11 window managers before each showing, from the window's show event; elsewhere nothing.
void keepOffTaskbar(QWidget* window);

} // namespace lendlist
