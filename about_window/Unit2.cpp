#include "Unit2.h"

#include "skin_picture.h"
#include "skin/brand.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>

TForm2* Form2 = nullptr;

namespace {

void openAddress(const char* address)
{
    // What the browser makes of it is its own business: the result is not looked at.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
}

} // namespace

TForm2::TForm2(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::FramelessWindowHint)
    , mMainWindow(mainWindow)
{
    setupUi(this);
    setFixedSize(size()); // nothing for a window manager to resize or maximise
    keepSkinPicturesSharp(this);
    FormCreate(this);
}

// Painting is always composed off-screen by Qt's backing store: nothing to switch on.
void TForm2::FormCreate(QObject*) {}

QPoint TForm2::placeFor(QPoint mainWindowAt, QSize size, const QRect& available)
{
    const QPoint offset = mainWindowAt + QPoint(200, 18);
    // Right and bottom edges first, so that a window larger than the area keeps its top-left
    // corner in view.
    const int left =
        std::max(available.left(), std::min(offset.x(), available.right() + 1 - size.width()));
    const int top =
        std::max(available.top(), std::min(offset.y(), available.bottom() + 1 - size.height()));
    return {left, top};
}

// Placed anew at every showing, at a fixed offset from wherever the main window is, and kept
// within the screen: only its own ok button closes it, so it must never lie out of reach.
void TForm2::FormShow(QObject*)
{
    const QPoint mainWindowAt = mMainWindow->frameGeometry().topLeft();
    const QRect offsetPlace(mainWindowAt + QPoint(200, 18), size());
    const QScreen* screen = QGuiApplication::screenAt(offsetPlace.center());
    if (!screen)
        screen = mMainWindow->screen();
    move(screen ? placeFor(mainWindowAt, size(), screen->availableGeometry())
                : offsetPlace.topLeft());
}

void TForm2::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) // shown by the program, not mapped again by the window system
        FormShow(this);
    QDialog::showEvent(event);
}

void TForm2::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

void TForm2::okMouseMove() { ok->setPicture(Image9->picture()); }
void TForm2::okMouseLeave() { ok->clearPicture(); }
void TForm2::okClick() { reject(); }
void TForm2::tolvarMouseMove() { tolvar->setPicture(Image2->picture()); }
void TForm2::tolvarMouseLeave() { tolvar->clearPicture(); }
void TForm2::tolvarClick() { openAddress(lendlist::brand::kFirstAddress); }
void TForm2::brenmoorMouseMove() { brenmoor->setPicture(Image3->picture()); }
void TForm2::brenmoorMouseLeave() { brenmoor->clearPicture(); }
void TForm2::brenmoorClick() { openAddress(lendlist::brand::kSecondAddress); }
