#pragma once

#include <QLineEdit>

// A single-line field for Windows-1252 text. Each typed character is first offered to the
// keyPress handlers by reference; a handler that sets it to '\0' swallows it. A character the
// code page cannot hold never gets in, whether typed, pasted or committed by an input method,
// and the maximum length counts bytes of that code page, one per character.
//
// The field selects its whole text when it receives the focus in any way but a mouse click or
// the return of its window's activation.
class EntryField : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryField(QWidget* parent = nullptr);

    // Inserts text as a paste does: only its first line, without the characters the code page
    // cannot hold, and cut to what still fits in place of the selection.
    void pasteText(const QString& text);

signals:
    void keyPress(char& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
};
