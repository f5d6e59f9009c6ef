#pragma once

#include <QTest>
#include <QWidget>

namespace lendlist::testing {

// Shows the window and makes it the active one, as the program's start does; returns whether it
// became active.
inline bool showActive(QWidget& window)
{
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

} // namespace lendlist::testing
