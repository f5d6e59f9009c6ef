#pragma once

#include <QList>
#include <QRect>
#include <QString>

class QWidget;

// How assistive technology sees the program's own widgets: a hover button as a push button whose
// press action queues a click (only where a pointer could click it, see reachable.h) and returns
// at once, with the button's key as its key binding; a control covered by another is not
// showing, one behind a modal window not sensitive; the entry list view as a list
// with an item for every entry, each made only when asked for, so that nothing grows with the
// number of entries until assistive technology walks them. A skinned window and its panels (the
// plain widgets that group its controls, each a grouping named by its accessible name) leave out
// the skin's pictures, which only decorate: their children are what a user acts on or reads.
// Each of those widgets calls this when it is made; the first call installs the factory.
void installAccessibleWidgets();

// A line of lettering that a window's picture shows (the about window's title), with its place
// in the window. Assistive technology reads each as static text, before the window's controls.
struct ShownText {
    QString text;
    QRect place;
};
void setShownTexts(QWidget* window, const QList<ShownText>& texts);
