#include "about_window.h"
#include "ui_about_window.h"

#include "skin/brand.h"
#include "skin/layout.h"
#include "widgets/accessible_widgets.h"
#include "widgets/close_key.h"
#include "widgets/shown_text_accessible.h"
#include "widgets/skin_picture.h"
#include "widgets/taskbar_entry.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QScreen>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace lendlist {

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
    installAccessibleWidgets();
    ui->setupUi(this);
    setFixedSize(size()); // nothing for a window manager to resize or maximise
    keepSkinPicturesSharp(this);
    // Assistive technology reads what the background picture shows: the title and the notice,
    // each line as static text (once: the window's description tells its keys); the two address
    // buttons are links to their addresses. The title says "version" where the picture shows
    // only the number: Orca reads no label of fewer than three words as a window opens.
    const QString title =
        tr("%1 version %2")
            .arg(QString::fromUtf8(brand::kTitle), QString::fromUtf8(brand::kVersion));
    const QString notice = QString::fromUtf8(brand::kNotice);
    setAccessibleName(QStringLiteral("About ") + QString::fromUtf8(brand::kTitle));
    setWindowTitle(accessibleName()); // what window switchers and taskbars show for it
    const auto lettering = [this](const int(&rows)[2]) {
        const int inset = skin::layout::kAboutFrameInset;
        return QRect(inset, rows[0], width() - 2 * inset, rows[1] - rows[0] + 1);
    };
    setShownTexts(this, {{title, lettering(skin::layout::kTitleRows)},
                         {notice, lettering(skin::layout::kNoticeRows)}});
    ui->firstAddressButton->setProperty("address", QString::fromUtf8(brand::kFirstAddress));
    ui->secondAddressButton->setProperty("address", QString::fromUtf8(brand::kSecondAddress));
    connect(ui->okButton, &HoverButton::clicked, this, &QDialog::reject);
    closeOnAltF4(this); // closes it as OK does
    connect(ui->firstAddressButton, &HoverButton::clicked, this,
            [] { openAddress(brand::kFirstAddress); });
    connect(ui->secondAddressButton, &HoverButton::clicked, this,
            [] { openAddress(brand::kSecondAddress); });
}

AboutWindow::~AboutWindow() = default;

namespace {

// Right and bottom edges first, so that a window larger than the area keeps its top-left corner
// in view.
QPoint clampedInto(QPoint at, QSize size, const QRect& area)
{
    return {std::max(area.left(), std::min(at.x(), area.right() + 1 - size.width())),
            std::max(area.top(), std::min(at.y(), area.bottom() + 1 - size.height()))};
}

} // namespace

QPoint AboutWindow::placeFor(QPoint ownerAt, QSize size, const QRect& available,
                             const QRect& uncovered)
{
    const QPoint offset = ownerAt + skin::layout::kAboutOffset;
    const QPoint kept = clampedInto(offset, size, available);
    if (uncovered.isEmpty() || !QRect(kept, size).intersects(uncovered))
        return kept;
    // Left of, right of, above or below what must stay uncovered: the nearest that fits.
    const QPoint beside[] = {{uncovered.left() - size.width(), kept.y()},
                             {uncovered.right() + 1, kept.y()},
                             {kept.x(), uncovered.top() - size.height()},
                             {kept.x(), uncovered.bottom() + 1}};
    std::optional<QPoint> best;
    for (const QPoint candidate : beside) {
        const QPoint place = clampedInto(candidate, size, available);
        if (QRect(place, size).intersects(uncovered))
            continue;
        if (!best || (place - offset).manhattanLength() < (*best - offset).manhattanLength())
            best = place;
    }
    return best.value_or(kept);
}

// Placed anew at every showing, at a fixed offset from wherever the owner is, and kept within
// the screen that holds most of the owner: only its own OK button closes it, so it must never
// lie out of reach, and it stays beside the owner when the owner lies across two screens.
void AboutWindow::placeBesideOwner()
{
    const QWidget* owner = parentWidget();
    const QRect ownerPlace = owner->frameGeometry();
    const QScreen* screen = owner->screen();
    qint64 mostShown = 0;
    for (const QScreen* candidate : QGuiApplication::screens()) {
        const QRect shown = candidate->geometry().intersected(ownerPlace);
        const qint64 area = qint64(shown.width()) * shown.height();
        if (area > mostShown) {
            mostShown = area;
            screen = candidate;
        }
    }
    const QRect uncovered =
        mUncovered ? QRect(mUncovered->mapToGlobal(QPoint(0, 0)), mUncovered->size()) : QRect();
    move(screen ? placeFor(ownerPlace.topLeft(), size(), screen->availableGeometry(), uncovered)
                : ownerPlace.topLeft() + skin::layout::kAboutOffset);
}

// Placed before the window system's window is made (at the first showing) or mapped again, so
// that it is made and mapped where it shows: a window manager that frames a window as it maps it
// reports the frame's first place, the screen's corner, and no word of the move that follows,
// and Qt (and so assistive technology) would keep that place for the window and its controls.
void AboutWindow::setVisible(bool visible)
{
    if (visible && !isVisible()) {
        placeBesideOwner();
        keepOffTaskbar(this); // makes the window system's window, where it was just placed
    }
    QDialog::setVisible(visible);
}

void AboutWindow::keyPressEvent(QKeyEvent* event) { QWidget::keyPressEvent(event); }

} // namespace lendlist
