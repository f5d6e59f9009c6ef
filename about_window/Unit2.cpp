#include "Unit2.h"

#include "skin_picture.h"
#include "skin/brand.h"

#include <QDesktopServices>
#include <QShowEvent>
#include <QUrl>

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
    keepSkinPicturesSharp(this);
    FormCreate(this);
}

// Painting is always composed off-screen by Qt's backing store: nothing to switch on.
void TForm2::FormCreate(QObject*) {}

// Placed anew at every showing, at a fixed offset from wherever the main window is, on the
// screen or not.
void TForm2::FormShow(QObject*)
{
    move(mMainWindow->frameGeometry().topLeft() + QPoint(200, 18));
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
