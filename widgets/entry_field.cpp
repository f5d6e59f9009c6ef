#include "entry_field.h"

#include "assistive_events.h"
#include "entry_text.h"
#include "error_boundary.h"
#include "reachable.h"

#include "store/code_page.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>

#include <algorithm>

namespace lendlist {

EntryField::EntryField(QWidget* parent)
    : QLineEdit(parent)
{
    setAcceptDrops(true); // dropped text passes the filter in dropEvent()
    connect(this, &QLineEdit::textChanged, this, &EntryField::filterOutsideText);
}

void EntryField::setText(const QString& text)
{
    ++mOwnChanges;
    QLineEdit::setText(text);
    --mOwnChanges;
}

bool EntryField::event(QEvent* event)
{
    ++mOwnChanges;
    const bool handled = QLineEdit::event(event);
    --mOwnChanges;
    return handled;
}

// Text set through QLineEdit::setText() from outside (assistive technology) is filtered here,
// after the line edit has cut it to the maximum length, which the filter never lengthens. Behind
// a modal window, where the field takes no keys, it is refused: the field keeps what it held.
void EntryField::filterOutsideText(const QString& text)
{
    if (mOwnChanges > 0) {
        mKeptText = text;
        return;
    }
    const QString kept = isBehindModalWindow(this) ? mKeptText : enteredFieldText(text);
    mKeptText = kept;
    if (kept != text)
        QLineEdit::setText(kept);
}

void EntryField::pasteText(const QString& text)
{
    if (isReadOnly())
        return;
    const QString kept = enteredFieldText(text);
    if (!kept.isEmpty())
        insert(kept); // replaces the selection and cuts at the maximum length
}

// Measured from the cursor, whose place Qt knows with the scrolling and margins included: the
// distance between two offsets is the advance of the text between them.
QRect EntryField::characterBox(int offset) const
{
    const QString shown = text();
    if (offset < 0 || offset >= shown.size())
        return {};
    const QFontMetrics metrics = fontMetrics();
    const int cursor = cursorPosition();
    const int cursorX = cursorRect().center().x();
    const int left = cursorX + metrics.horizontalAdvance(shown.left(offset)) -
                     metrics.horizontalAdvance(shown.left(cursor));
    const QRect line = cursorRect();
    return QRect(left, line.top(), metrics.horizontalAdvance(shown.at(offset)), line.height());
}

void EntryField::paste() { pasteText(QGuiApplication::clipboard()->text()); }

void EntryField::keyPressEvent(QKeyEvent* event)
{
    withinErrorBoundary([this, event] { takeKeyPress(event); });
}

void EntryField::takeKeyPress(QKeyEvent* event)
{
    const QString typed = event->text();
    QString passed;
    bool offered = false;
    for (const char32_t character : typed.toUcs4()) {
        const auto byte = cp1252::fromUnicode(character);
        if (!byte)
            continue; // typing it does nothing
        offered = true;
        if (*byte == '\r')
            emit enterPressed(); // the line edit never sees it
        else
            passed += QChar(char16_t(character));
    }
    if (offered && passed.isEmpty()) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        // As QLineEdit has it on X11: Ctrl+Shift+Insert pastes the selection.
        QClipboard* clipboard = QGuiApplication::clipboard();
        const bool selection = event->key() == Qt::Key_Insert &&
                               event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier) &&
                               clipboard->supportsSelection();
        pasteText(clipboard->text(selection ? QClipboard::Selection : QClipboard::Clipboard));
        event->accept();
        return;
    }
    const QString before = text();
    const bool replacing = hasSelectedText();
    if (passed == typed) {
        QLineEdit::keyPressEvent(event);
    } else {
        // The key still works as an editing key or shortcut; only its text changed.
        QKeyEvent changed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                          event->nativeVirtualKey(), event->nativeModifiers(), passed,
                          event->isAutoRepeat(), static_cast<quint16>(event->count()));
        QLineEdit::keyPressEvent(&changed);
        event->setAccepted(changed.isAccepted());
    }
    const bool printable =
        !passed.isEmpty() && std::all_of(passed.begin(), passed.end(),
                                         [](QChar character) { return character.isPrint(); });
    if (printable && !replacing && text() == before && before.size() >= maxLength())
        tellRefused();
}

// A screen reader has echoed the key as it was pressed; it hears that the character did not
// get in, as a change of the field's description, which it speaks for the field with the focus.
void EntryField::tellRefused()
{
    if (!QAccessible::isActive())
        return;
    if (QAccessibleInterface* field = QAccessible::queryAccessibleInterface(this))
        sendDescriptionChanged(field, tr("Full: at most %1 characters").arg(maxLength()));
}

void EntryField::inputMethodEvent(QInputMethodEvent* event)
{
    withinErrorBoundary([this, event] { takeInputMethod(event); });
}

void EntryField::takeInputMethod(QInputMethodEvent* event)
{
    const QString kept = enteredFieldText(event->commitString());
    if (kept == event->commitString()) {
        QLineEdit::inputMethodEvent(event);
        return;
    }
    QInputMethodEvent filtered(event->preeditString(), event->attributes());
    filtered.setCommitString(kept, event->replacementStart(), event->replacementLength());
    QLineEdit::inputMethodEvent(&filtered);
    event->setAccepted(filtered.isAccepted());
}

// The middle button pastes the window system's selection.
void EntryField::mouseReleaseEvent(QMouseEvent* event)
{
    withinErrorBoundary([this, event] { takeMouseRelease(event); });
}

void EntryField::takeMouseRelease(QMouseEvent* event)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() != Qt::MiddleButton || !clipboard->supportsSelection() || isReadOnly()) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    deselect();
    pasteText(clipboard->text(QClipboard::Selection));
    event->accept();
}

// QLineEdit drops the text where the pointer is; it gets the filtered text to drop.
void EntryField::dropEvent(QDropEvent* event)
{
    withinErrorBoundary([this, event] { takeDrop(event); });
}

void EntryField::takeDrop(QDropEvent* event)
{
    if (!event->mimeData()->hasText()) {
        QLineEdit::dropEvent(event);
        return;
    }
    QMimeData kept;
    kept.setText(enteredFieldText(event->mimeData()->text()));
    QDropEvent filtered(event->position(), event->possibleActions(), &kept, event->buttons(),
                        event->modifiers(), event->type());
    filtered.setDropAction(event->dropAction());
    QLineEdit::dropEvent(&filtered);
    event->setDropAction(filtered.dropAction());
    event->setAccepted(filtered.isAccepted());
}

// The standard menu; its Paste comes to paste() above.
void EntryField::contextMenuEvent(QContextMenuEvent* event)
{
    withinErrorBoundary([this, event] { takeContextMenu(event); });
}

void EntryField::takeContextMenu(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    // Where right-to-left input is on, the menu also offers a submenu of Unicode direction marks
    // to insert; the code page holds none of them.
    for (QAction* action : menu->actions())
        if (action->menu())
            menu->removeAction(action);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void EntryField::focusInEvent(QFocusEvent* event)
{
    QLineEdit::focusInEvent(event);
    switch (event->reason()) {
    case Qt::MouseFocusReason:        // the click places the cursor
    case Qt::ActiveWindowFocusReason: // the window comes back as it was left
    case Qt::PopupFocusReason:
    case Qt::MenuBarFocusReason:
        break;
    default:
        selectAll();
    }
}

} // namespace lendlist
