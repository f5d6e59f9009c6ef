#pragma once

namespace lendlist {

// Lets a program started before the screen reader be read once it is switched on. Qt 6.4's bridge
// to assistive technology looks at the session's accessibility status (org.a11y.Status,
// IsEnabled and ScreenReaderEnabled) only as it starts: a screen reader switched on later (the
// usual way, in a running session) would never hear of the program. This watches the status's
// changes on the session bus and has the bridge look again at each one, so that it joins the
// accessibility registry then (and leaves it when both go off), as later Qt versions do by
// themselves.
//
// Call once, right after the application object is made and before any window: it makes Qt's
// bridge, and notes its connection to the session bus as it is made. While no assistive
// technology listens, nothing runs but the watch on the bus, which wakes only on a change of the
// status. Where the bridge is not the one this was tested with (another Qt version, another
// platform), it does nothing.
void followAssistiveTechnologySwitch();

} // namespace lendlist
