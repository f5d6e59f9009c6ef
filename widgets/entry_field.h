#pragma once

#include <QLineEdit>

// A single-line field for Windows-1252 text. Enter (any key that types a carriage return) is
// taken by the field and reported by enterPressed(); the line edit itself never sees it, so it
// emits neither returnPressed() nor editingFinished() for it. A character the code page cannot
// hold never gets in, and the maximum length counts bytes of that code page,
// one per character. Typing enters printable characters only; every other way in (each paste:
// keys, the context menu, the middle button; a drop; an input method's commit) passes the one
// filter enteredFieldText(), which also turns control characters into spaces.
//
// The field selects its whole text when it receives the focus in any way but a mouse click or
// the return of its window's activation.
class EntryField : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryField(QWidget* parent = nullptr);

    // Inserts text as a paste does: through the filter, in place of the selection, cut to what
    // still fits.
    void pasteText(const QString& text);

public slots:
    // Pastes the clipboard through the filter. It hides QLineEdit::paste() also from connections
    // made by name, as Qt makes the one of its context menu's Paste: such a connection takes the
    // slot of that name in the most derived class.
    void paste();

signals:
    void enterPressed();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};
