#include "close_key.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace lendlist {

void closeOnAltF4(QWidget* window)
{
    // A key of the window, not of the application: while a modal window is open, the windows
    // behind it take no keys, this one among them.
    auto* key = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), window);
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, &QWidget::close);
}

} // namespace lendlist
