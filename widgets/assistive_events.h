#pragma once

class QAccessibleInterface;
class QString;

namespace lendlist {

// AT-SPI events that Qt's own bridge does not pass on (Qt 6.4 drops a change of the selected
// state and every change of a selection), sent by the program itself on the bridge's own
// connection to the accessibility bus, in the form the bridge gives its own events. Without that
// connection (no assistive technology, or another platform) they do nothing.

// The item's selected state is now `selected`: "object:state-changed:selected".
void sendSelectedStateChanged(QAccessibleInterface* item, bool selected);

// A child of `container` at `index` has been removed or added: "object:children-changed:remove"
// or ":add". An added child is named by `child`; a removed one is gone, and named by nobody.
void sendChildRemoved(QAccessibleInterface* container, int index);
void sendChildAdded(QAccessibleInterface* container, int index, QAccessibleInterface* child);

// The selection among the children of `container` has changed: "object:selection-changed".
void sendSelectionChanged(QAccessibleInterface* container);

// The object's description is now `description`: "object:property-change:accessible-description",
// which a screen reader speaks where the object has the focus.
void sendDescriptionChanged(QAccessibleInterface* object, const QString& description);

} // namespace lendlist
