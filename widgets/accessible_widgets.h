#pragma once

namespace lendlist {

// How assistive technology sees the program's own widgets: a hover button as a push button whose
// press action queues a click (only where a pointer could click it, see reachable.h) and returns
// at once, with the button's key as its key binding; a control covered by another is not
// showing, one behind a modal window not sensitive. The entry list view is a table of one
// column headed OBJECT/NAME with a row per entry: its items are made only when asked for, so
// that nothing grows with the number of entries until assistive technology walks them, and it
// tells the number of entries and the selected ones without a walk. An entry is chosen through
// it as with the pointer and keys: selecting a row or an item's toggle action toggles it as a
// click does, focusing an item makes it the focus entry. (A list role would be truer to its
// looks, but Orca counts a list's items one by one each time it enters one, seconds for a long
// list.) A skinned window and its panels (the plain widgets that group its controls, each a
// grouping named by its accessible name) leave out the skin's pictures, which only decorate:
// their children are what a user acts on or reads, and their description the keys of the
// buttons a pointer could click, which a screen reader would never hear otherwise. Places are in
// the screen's own pixels, whatever Qt's scale. Events of objects left out of the tree go no
// further, and the list's own focus is told as its focus entry's.
//
// Descriptions say what a screen reader would not hear otherwise: an entry's whether it is
// selected and, for the focus entry, what the list's last change did besides; a field's its
// limit and the editor's keys; a window's, while the window itself holds the keyboard, the
// focus entry first. A message box and its parts are seen as Qt's own interfaces show them, but
// placed in screen pixels (message_box_accessible.h).
//
// A window calls this when it is made, before its widgets are: the first call installs the
// factory of the interfaces above and the filter of their events.
void installAccessibleWidgets();

} // namespace lendlist
