#pragma once

class QAccessibleInterface;

// AT-SPI events that Qt's own bridge does not pass on (Qt 6.4 drops a change of the selected
// state and every change of a selection), sent by the program itself on the bridge's own
// connection to the accessibility bus, in the form the bridge gives its own events. Without that
// connection (no assistive technology, or another platform) they do nothing.

// The item's selected state is now `selected`: "object:state-changed:selected".
void sendSelectedStateChanged(QAccessibleInterface* item, bool selected);

// The selection among the children of `container` has changed: "object:selection-changed".
void sendSelectionChanged(QAccessibleInterface* container);
