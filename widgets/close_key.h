#pragma once

class QWidget;

namespace lendlist {

// Alt+F4 asks the window to close, as a window manager's close command does. Most window
// managers take the key themselves and send their close request; where none runs, or one
// leaves the key to the window, the window takes it here.
void closeOnAltF4(QWidget* window);

} // namespace lendlist
