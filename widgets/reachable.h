#pragma once

class QWidget;

namespace lendlist {

// Whether a pointer could reach the control now: it is shown and enabled, no modal window other
// than its own is open, and no other control of its window lies over its centre (the editor's
// panel over the list and the command buttons). Keyboard shortcuts and the actions of assistive
// technology work only where this holds, so that they never reach further than a click.
bool isReachable(const QWidget* control);

// A modal window other than the control's own is open: its window takes no input at all.
bool isBehindModalWindow(const QWidget* control);

// Another control of the window lies over the control's centre.
bool isCovered(const QWidget* control);

} // namespace lendlist
