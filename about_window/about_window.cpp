#include "about_window.h"
#include "ui_about_window.h"

#include "skin/brand.h"
#include "skin/generator/layout.h"
#include "widgets/accessible_widgets.h"
#include "widgets/skin_picture.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QUrl>

#include <algorithm>

namespace {

void openAddress(const char* address)
{
    // What the browser makes of it is its own business: the result is not looked at.
    QDesktopServices::openUrl(QUrl(QString::fromUtf8(address)));
}

} // namespace

AboutWindow::AboutWindow(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::AboutWindow>())
{
    ui->setupUi(this);
    setFixedSize(size()); // nothing for a window manager to resize or maximise
    keepSkinPicturesSharp(this);
    // Assistive technology reads what the background picture shows: the title and the notice,
    // each line as static text (once: the window's description tells its keys); the two address
    // buttons are links to their addresses.
    const QString title = QString::fromUtf8(lendlist::brand::kTitle) + u' ' +
                          QString::fromUtf8(lendlist::brand::kVersion);
    const QString notice = QString::fromUtf8(lendlist::brand::kNotice);
    setAccessibleName(QStringLiteral("About ") + QString::fromUtf8(lendlist::brand::kTitle));
    const auto lettering = [this](const int(&rows)[2]) {
        const int inset = skin::layout::kAboutFrameInset;
        return QRect(inset, rows[0], width() - 2 * inset, rows[1] - rows[0] + 1);
    };
    setShownTexts(this, {{title, lettering(skin::layout::kTitleRows)},
                         {notice, lettering(skin::layout::kNoticeRows)}});
    ui->firstAddressButton->setProperty("address",
                                        QString::fromUtf8(lendlist::brand::kFirstAddress));
    ui->secondAddressButton->setProperty("address",
                                         QString::fromUtf8(lendlist::brand::kSecondAddress));
    connect(ui->okButton, &HoverButton::clicked, this, &QDialog::reject);
    connect(ui->firstAddressButton, &HoverButton::clicked, this,
            [] { openAddress(lendlist::brand::kFirstAddress); });
    connect(ui->secondAddressButton, &HoverButton::clicked, this,
            [] { openAddress(lendlist::brand::kSecondAddress); });
}

AboutWindow::~AboutWindow() = default;

QPoint AboutWindow::placeFor(QPoint ownerAt, QSize size, const QRect& available)
{
    const QPoint offset = ownerAt + QPoint(200, 18);
    // Right and bottom edges first, so that a window larger than the area keeps its top-left
    // corner in view.
    const int left =
        std::max(available.left(), std::min(offset.x(), available.right() + 1 - size.width()));
    const int top =
        std::max(available.top(), std::min(offset.y(), available.bottom() + 1 - size.height()));
    return {left, top};
}

// Placed anew at every showing, at a fixed offset from wherever the owner is, and kept within
// the screen: only its own OK button closes it, so it must never lie out of reach.
void AboutWindow::placeBesideOwner()
{
    const QWidget* owner = parentWidget();
    const QPoint ownerAt = owner->frameGeometry().topLeft();
    const QRect offsetPlace(ownerAt + QPoint(200, 18), size());
    const QScreen* screen = QGuiApplication::screenAt(offsetPlace.center());
    if (!screen)
        screen = owner->screen();
    move(screen ? placeFor(ownerAt, size(), screen->availableGeometry()) : offsetPlace.topLeft());
}

void AboutWindow::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) // shown by the program, not mapped again by the window system
        placeBesideOwner();
    QDialog::showEvent(event);
}

void AboutWindow::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }
