#pragma once

// How assistive technology sees the program's own widgets: a hover button as a push button whose
// press action queues a click (only where a pointer could click it, see reachable.h) and returns
// at once, with the button's key as its key binding; a control covered by another is not
// showing, one behind a modal window not sensitive; the entry list view as a list
// with an item for every entry, each made only when asked for, so that nothing grows with the
// number of entries until assistive technology walks them.
// Each of those widgets calls this when it is made; the first call installs the factory.
void installAccessibleWidgets();
