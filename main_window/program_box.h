#pragma once

#include <QMessageBox>

class QString;
class QWidget;

namespace lendlist {

// One of the program's own boxes, the error box and the notice alike: `caption` (the
// application title) as caption, one OK button, modal, centred over the window `owner` belongs to
// (over the middle of the screen where there is none yet), kept off taskbars and never minimised.
// Runs until OK, then gives the focus back to the window that had it. `iconName` is what assistive
// technology calls the icon.
void runProgramBox(QMessageBox::Icon icon, const QString& iconName, const QString& caption,
                   const QString& text, const QString& detail, QWidget* owner);

} // namespace lendlist
