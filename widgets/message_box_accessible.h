#pragma once

class QAccessibleInterface;
class QObject;
class QString;

namespace lendlist {

// How assistive technology sees a message box (the error box) and its parts, as Qt's own
// interfaces do, but with places in the screen's own pixels, whatever Qt's scale: the box is an
// alert named by its caption, a label static text (its picture a graphic), a button a push
// button that its press action clicks, the button box a grouping. The accessible-widget factory
// asks this first; it answers nullptr for anything else.
QAccessibleInterface* messageBoxAccessible(const QString& className, QObject* object);

} // namespace lendlist
