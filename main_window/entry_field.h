#pragma once

#include <QLineEdit>

// A single-line field for Windows-1252 text. Each typed character is first offered to the
// keyPress handlers by reference; a handler that sets it to '\0' swallows it.
class EntryField : public QLineEdit {
    Q_OBJECT
public:
    explicit EntryField(QWidget* parent = nullptr);

signals:
    void keyPress(char& key);

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
