#pragma once

#include <QLineEdit>

namespace lendlist {

// A single-line field for Windows-1252 text. Enter (any key that types a carriage return) is
// taken by the field and reported by enterPressed(); the line edit itself never sees it, so it
// emits neither returnPressed() nor editingFinished() for it. A character the code page cannot
// hold never gets in, and the maximum length counts bytes of that code page,
// one per character. Typing enters printable characters only; every other way in (each paste:
// keys, the context menu, the middle button; a drop; an input method's commit) passes the one
// filter enteredFieldText(), which also turns control characters into spaces. So does text set
// from outside the program: assistive technology sets it through QLineEdit::setText() from no
// event of the field's own, and is refused while a modal window lies over the field. The program's
// own setText() here, and whatever the field's events do,
// keep the text as it is (a loaded entry keeps its characters while it is edited).
//
// The field selects its whole text when it receives the focus in any way but a mouse click or
// the return of its window's activation. A typed character that the maximum length refuses is
// told to assistive technology ("Full: at most 35 characters").
class EntryField : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryField(QWidget* parent = nullptr);

    // The program's own text, taken as it is (a loaded entry keeps its characters).
    void setText(const QString& text);

    // Inserts text as a paste does: through the filter, in place of the selection, cut to what
    // still fits.
    void pasteText(const QString& text);

    // The box of the character at that offset, in the field's coordinates, as the text is
    // scrolled now (for assistive technology); empty past the text.
    QRect characterBox(int offset) const;

public slots:
    // Pastes the clipboard through the filter. It hides QLineEdit::paste() also from connections
    // made by name, as Qt makes the one of its context menu's Paste: such a connection takes the
    // slot of that name in the most derived class.
    void paste();

signals:
    void enterPressed();

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    // The handlers' bodies, inside the error boundary (error_boundary.h).
    void takeKeyPress(QKeyEvent* event);
    void takeInputMethod(QInputMethodEvent* event);
    void takeMouseRelease(QMouseEvent* event);
    void takeDrop(QDropEvent* event);
    void takeContextMenu(QContextMenuEvent* event);
    void filterOutsideText(const QString& text);
    void tellRefused();

    int mOwnChanges = 0; // inside the program's own setText() or one of the field's events
    QString mKeptText;   // the text as it was after the last change
};

} // namespace lendlist
