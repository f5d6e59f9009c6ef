/*
 * Tests, from live widget state, whether a pointer could reach a control, combining visibility,
 * enabled state, the modal check and the cover check.
 */
#include "reachable.h"

#include <QApplication>
#include <QWidget>

namespace lendlist {

bool isBehindModalWindow(const QWidget* control)
{
    const QWidget* modal = QApplication::activeModalWidget();
    return modal && modal != control->window();
}

bool isCovered(const QWidget* control)
{
    const QWidget* window = control->window();
    if (control == window)
        return false;
    const QPoint centre = control->mapTo(window, control->rect().center());
    // childAt() returns the deepest child under the centre; a child of the control itself still
    // counts as the control.
    const QWidget* top = window->childAt(centre);
    return top && top != control && !control->isAncestorOf(top);
}

bool isReachable(const QWidget* control)
{
    return control->isVisible() && control->isEnabled() && !isBehindModalWindow(control) &&
           !isCovered(control);
}

} // namespace lendlist
