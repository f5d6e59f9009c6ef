#include "entry_field.h"

#include "store/code_page.h"

#include <QKeyEvent>

EntryField::EntryField(QWidget* parent)
    : QLineEdit(parent)
{
}

void EntryField::keyPressEvent(QKeyEvent* event)
{
    const QString text = event->text();
    if (text.size() == 1) {
        const auto byte = lendlist::cp1252::fromUnicode(text.front().unicode());
        if (byte) {
            char key = static_cast<char>(*byte);
            emit keyPress(key);
            if (key == '\0')
                return;
        }
    }
    QLineEdit::keyPressEvent(event);
}
