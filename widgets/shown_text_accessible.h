#pragma once

#include "accessible_shared.h"

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

namespace lendlist {

// A line of lettering that a window's picture shows (the about window's title), with its place
// in the window. Assistive technology reads each as static text, before the window's controls.
struct ShownText {
    QString text;
    QRect place;
};
void setShownTexts(QWidget* window, const QList<ShownText>& texts);
QList<ShownText> shownTexts(const QWidget* window);

// A line of lettering on a window's picture, by its place in the window's list, as static text
// whose text is readable through the text interface too. It can be neither selected nor edited.
class ShownTextAccessible : public LeafAccessible, public QAccessibleTextInterface {
public:
    ShownTextAccessible(QWidget* window, int index);

    bool isValid() const override;
    QWindow* window() const override;
    QAccessibleInterface* parent() const override;
    QAccessible::Role role() const override;
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text, const QString&) override;
    QRect rect() const override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    void selection(int, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int, int) override;
    void removeSelection(int) override;
    void setSelection(int, int, int) override;
    int cursorPosition() const override;
    void setCursorPosition(int) override;
    QRect characterRect(int) const override;
    int offsetAtPoint(const QPoint&) const override;
    void scrollToSubstring(int, int) override;
    QString attributes(int offset, int* startOffset, int* endOffset) const override;
    int index() const;

private:
    ShownText shown() const;

    QPointer<QWidget> mWindow;
    int mIndex;
};

} // namespace lendlist
