#include "program_box.h"

#include "descriptor_reserve.h"

#include "widgets/taskbar_entry.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace lendlist {

namespace {

// Qt's own placement is off by a guessed frame and leaves the place to the window manager,
// which may put the box anywhere.
class ProgramBox : public QMessageBox {
public:
    ProgramBox(Icon icon, const QString& caption, const QString& text, QWidget* owner)
        : QMessageBox(icon, caption, text, QMessageBox::Ok, owner)
    {
    }

protected:
    void showEvent(QShowEvent* event) override
    {
        QMessageBox::showEvent(event); // gives the box its final size
        QRect over;
        if (parentWidget())
            over = parentWidget()->window()->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            over = screen->geometry();
        if (over.isValid())
            move(over.center() - rect().center());
        keepOffTaskbar(this);
    }

    // Some window managers (openbox) give every dialog a minimise and a maximise button, whatever
    // its hints say. The box has a fixed size and must stay in sight until it is answered: a box
    // minimised before the main window shows would leave nothing on the screen to bring it back.
    void changeEvent(QEvent* event) override
    {
        QMessageBox::changeEvent(event);
        constexpr Qt::WindowStates kRefused =
            Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
        if (event->type() == QEvent::WindowStateChange && (windowState() & kRefused)) {
            setWindowState(windowState() & ~kRefused);
            activateWindow();
        }
    }
};

} // namespace

void runProgramBox(QMessageBox::Icon icon, const QString& iconName, const QString& caption,
                   const QString& text, const QString& detail, QWidget* owner)
{
    QWidget* active = QApplication::activeWindow();
    ProgramBox box(icon, caption, text, owner);
    box.setInformativeText(detail);
    box.setWindowModality(Qt::ApplicationModal);
    box.setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                       Qt::WindowCloseButtonHint);
    box.button(QMessageBox::Ok)->setIcon(QIcon()); // the word alone, as on the desktop's dialogs
    // Named for assistive technology, which would otherwise find a nameless picture and panel.
    if (auto* iconLabel = box.findChild<QLabel*>(QStringLiteral("qt_msgboxex_icon_label")))
        iconLabel->setAccessibleName(iconName);
    if (auto* buttons = box.findChild<QDialogButtonBox*>())
        buttons->setAccessibleName(QCoreApplication::translate("Application", "Buttons"));
    const FreedDescriptors forTheBox;
    box.exec();
    if (active)
        active->activateWindow(); // and with it the control that had the focus
}

} // namespace lendlist
