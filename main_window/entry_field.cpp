#include "entry_field.h"

#include "application.h"

#include "store/code_page.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>

namespace {

// The characters of the text that the code page can hold.
QString codePageOnly(QStringView text)
{
    QString kept;
    kept.reserve(text.size());
    for (const char32_t character : text.toUcs4())
        if (lendlist::cp1252::fromUnicode(character))
            kept += QChar(static_cast<char16_t>(character)); // all of them lie in the BMP
    return kept;
}

QStringView firstLine(const QString& text)
{
    qsizetype end = 0;
    while (end < text.size() && text[end] != u'\r' && text[end] != u'\n')
        ++end;
    return QStringView(text).left(end);
}

} // namespace

EntryField::EntryField(QWidget* parent)
    : QLineEdit(parent)
{
    // Dropped text would get past the paste rules; nothing is dropped here.
    setAcceptDrops(false);
}

void EntryField::pasteText(const QString& text)
{
    if (isReadOnly())
        return;
    const QString kept = codePageOnly(firstLine(text));
    if (!kept.isEmpty())
        insert(kept); // replaces the selection and cuts at the maximum length
}

void EntryField::keyPressEvent(QKeyEvent* event)
{
    const QString typed = event->text();
    QString passed;
    bool offered = false;
    for (const char32_t character : typed.toUcs4()) {
        const auto byte = lendlist::cp1252::fromUnicode(character);
        if (!byte)
            continue; // typing it does nothing
        offered = true;
        char key = static_cast<char>(*byte);
        Application::runReportingErrors([&] { emit keyPress(key); });
        if (key != '\0')
            passed += QChar(lendlist::cp1252::toUnicode(static_cast<unsigned char>(key)));
    }
    if (offered && passed.isEmpty()) {
        event->accept();
        return;
    }
    if (event->matches(QKeySequence::Paste)) {
        pasteText(QGuiApplication::clipboard()->text());
        event->accept();
        return;
    }
    if (passed == typed) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    // The key still works as an editing key or shortcut; only its text changed.
    QKeyEvent changed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                      event->nativeVirtualKey(), event->nativeModifiers(), passed,
                      event->isAutoRepeat(), static_cast<quint16>(event->count()));
    QLineEdit::keyPressEvent(&changed);
    event->setAccepted(changed.isAccepted());
}

void EntryField::inputMethodEvent(QInputMethodEvent* event)
{
    const QString kept = codePageOnly(event->commitString());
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
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (event->button() != Qt::MiddleButton || !clipboard->supportsSelection() || isReadOnly()) {
        QLineEdit::mouseReleaseEvent(event);
        return;
    }
    deselect();
    pasteText(clipboard->text(QClipboard::Selection));
    event->accept();
}

void EntryField::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions())
        if (disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
            connect(action, &QAction::triggered, this,
                    [this] { pasteText(QGuiApplication::clipboard()->text()); });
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
