/*
 * Exposes an EntryField to assistive technology as editable text. Value, selection, cursor and
 * character boxes are read straight from the field. Every change from outside is routed through
 * setOutsideText(), which reaches the field by the base line edit's setText(). The field's
 * textChanged filter then treats the change as outside text: it is filtered, or refused behind a
 * modal window.
 */
#include "entry_field_accessible.h"

#include "accessible_shared.h"
#include "entry_field.h"
#include "screen_pixels.h"

#include <QCoreApplication>
#include <QWidget>

namespace lendlist {

namespace {

// Gives, for example, "At most 35 characters", followed by ". " and the parent's keys when there
// are any.
QString fieldDescription(const EntryField* field)
{
    QString description =
        QCoreApplication::translate("EntryField", "At most %1 characters").arg(field->maxLength());
    const QString keys = field->parentWidget() ? buttonKeys(field->parentWidget()) : QString();
    return keys.isEmpty() ? description : description + QLatin1String(". ") + keys;
}

} // namespace

EntryFieldAccessible::EntryFieldAccessible(EntryField* field)
    : QAccessibleWidget(field, QAccessible::EditableText)
{
}

QRect EntryFieldAccessible::rect() const { return screenRect(widget()); }

QString EntryFieldAccessible::text(QAccessible::Text kind) const
{
    if (kind == QAccessible::Value)
        return field()->text();
    // Used only when no description has been set on the field itself.
    if (kind == QAccessible::Description && field()->accessibleDescription().isEmpty())
        return fieldDescription(field());
    return QAccessibleWidget::text(kind);
}

void EntryFieldAccessible::setText(QAccessible::Text kind, const QString& text)
{
    if (kind == QAccessible::Value)
        setOutsideText(text);
    else
        QAccessibleWidget::setText(kind, text);
}

QAccessible::State EntryFieldAccessible::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // Editable follows the field's read-only flag.
    state.editable = !field()->isReadOnly();
    state.selectableText = true;
    markUnreachable(widget(), state);
    return state;
}

void* EntryFieldAccessible::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

// The field has at most one selection, index 0. Its end is the start plus the selected length:
// start 3 with "abc" selected gives 3..6. Any other case reports 0..0.
void EntryFieldAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex == 0 && field()->hasSelectedText()) {
        *startOffset = field()->selectionStart();
        *endOffset = *startOffset + static_cast<int>(field()->selectedText().size());
    }
}

int EntryFieldAccessible::selectionCount() const { return field()->hasSelectedText() ? 1 : 0; }

void EntryFieldAccessible::addSelection(int startOffset, int endOffset)
{
    // Replaces any existing selection, since the field holds only one.
    setSelection(0, startOffset, endOffset);
}

void EntryFieldAccessible::removeSelection(int) { field()->deselect(); }

void EntryFieldAccessible::setSelection(int, int startOffset, int endOffset)
{
    field()->setSelection(startOffset, endOffset - startOffset);
}

int EntryFieldAccessible::cursorPosition() const { return field()->cursorPosition(); }

void EntryFieldAccessible::setCursorPosition(int position) { field()->setCursorPosition(position); }

QString EntryFieldAccessible::text(int startOffset, int endOffset) const
{
    return field()->text().mid(startOffset, endOffset - startOffset);
}

int EntryFieldAccessible::characterCount() const
{
    return static_cast<int>(field()->text().size());
}

QRect EntryFieldAccessible::characterRect(int offset) const
{
    const QRect box = field()->characterBox(offset);
    // The field gives an empty box past the text, which is passed on as a null rect. Otherwise the
    // box is mapped to global and then to screen pixels.
    return box.isNull()
               ? QRect()
               : toScreenPixels(widget(), QRect(field()->mapToGlobal(box.topLeft()), box.size()));
}

int EntryFieldAccessible::offsetAtPoint(const QPoint& point) const
{
    // The screen point is first converted back from screen pixels, then mapped into the field.
    return field()->cursorPositionAt(field()->mapFromGlobal(fromScreenPixels(widget(), point)));
}

void EntryFieldAccessible::scrollToSubstring(int, int) {}

// No attributes: a single run spanning the whole text.
QString EntryFieldAccessible::attributes(int, int* startOffset, int* endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

void EntryFieldAccessible::deleteText(int startOffset, int endOffset)
{
    // Each edit builds the whole new text and sets it as one value, so the filter and maximum
    // length apply to the result. For example, insertText(2, "xy") on "abcd" sets "abxycd".
    setOutsideText(field()->text().remove(startOffset, endOffset - startOffset));
}

void EntryFieldAccessible::insertText(int offset, const QString& text)
{
    setOutsideText(field()->text().insert(offset, text));
}

void EntryFieldAccessible::replaceText(int startOffset, int endOffset, const QString& text)
{
    setOutsideText(field()->text().replace(startOffset, endOffset - startOffset, text));
}

// Valid because the constructor accepts only an EntryField.
EntryField* EntryFieldAccessible::field() const { return static_cast<EntryField*>(widget()); }

void EntryFieldAccessible::setOutsideText(const QString& text)
{
    // Calls the base setText() explicitly. EntryField::setText() would count as the program's own
    // change and keep the text unfiltered.
    field()->QLineEdit::setText(text);
}

} // namespace lendlist
