#pragma once

#include <QAccessibleWidget>

namespace lendlist {

class EntryField;

// An entry field: editable text whose text assistive technology reads and changes, as Qt's own
// line edit tells it, but whose changes all go through QLineEdit::setText(), and so through the
// field's filter (entry_field.h), and which behind a modal window is not sensitive.
class EntryFieldAccessible : public QAccessibleWidget,
                             public QAccessibleTextInterface,
                             public QAccessibleEditableTextInterface {
public:
    explicit EntryFieldAccessible(EntryField* field);

    QRect rect() const override;

    // Its description tells how much it takes and the keys of the buttons beside it (confirm,
    // go back), which a screen reader would not hear otherwise as the editor opens on it.
    QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString& text) override;
    QAccessible::State state() const override;
    void* interface_cast(QAccessible::InterfaceType type) override;

    void selection(int selectionIndex, int* startOffset, int* endOffset) const override;
    int selectionCount() const override;
    void addSelection(int startOffset, int endOffset) override;
    void removeSelection(int) override;
    void setSelection(int, int startOffset, int endOffset) override;
    int cursorPosition() const override;
    void setCursorPosition(int position) override;
    QString text(int startOffset, int endOffset) const override;
    int characterCount() const override;
    QRect characterRect(int offset) const override;
    int offsetAtPoint(const QPoint& point) const override;
    void scrollToSubstring(int, int) override;
    QString attributes(int, int* startOffset, int* endOffset) const override;

    // The editable text: each change is the whole new text, set from outside.
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString& text) override;
    void replaceText(int startOffset, int endOffset, const QString& text) override;

private:
    EntryField* field() const;
    void setOutsideText(const QString& text);
};

} // namespace lendlist
