#include "hover_button.h"

#include "error_boundary.h"
#include "reachable.h"
#include "skin_picture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>

#include <algorithm>

namespace lendlist {

namespace {

// Whether a modal window other than the button's own is shown: as it opens, Qt takes the pointer
// away from every window it blocks with a leave, wherever the pointer is.
bool blockedByModalWindow(const QWidget* button)
{
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::any_of(windows.cbegin(), windows.cend(), [button](const QWidget* window) {
        return window != button->window() && window->isVisible() && window->isModal();
    });
}

} // namespace

HoverButton::HoverButton(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
}

void HoverButton::setLitPictureFile(const QString& resourcePath)
{
    mLitFile = resourcePath;
    mLitPicture = QPixmap();
    mLitRatio = 0;
    if (mLit)
        update();
}

QPixmap HoverButton::litPicture()
{
    if (mLitRatio != devicePixelRatio()) {
        mLitRatio = devicePixelRatio();
        mLitPicture = skinPixmap(mLitFile, mLitRatio);
    }
    return mLitPicture;
}

QKeySequence HoverButton::shortcut() const { return mShortcut ? mShortcut->key() : QKeySequence(); }

void HoverButton::setShortcut(const QKeySequence& keys)
{
    if (!mShortcut) {
        mShortcut = new QShortcut(this);
        mShortcut->setContext(Qt::WindowShortcut);
        connect(mShortcut, &QShortcut::activated, this, [this] {
            if (isReachable(this))
                withinErrorBoundary([this] { emit clicked(); });
        });
    }
    mShortcut->setKey(keys);
}

void HoverButton::setLit(bool lit)
{
    if (lit == mLit)
        return;
    mLit = lit;
    update();
}

void HoverButton::paintEvent(QPaintEvent*)
{
    if (!mLit)
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, litPicture());
}

void HoverButton::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    setLit(true);
}

void HoverButton::leaveEvent(QEvent*)
{
    // The leave that a modal window's opening sends reaches the button only when the pointer was
    // on it at the window's last pointer event: the pointer is still there.
    if (mLeaveHeld == Held::No && isVisible() && blockedByModalWindow(this)) {
        mLeaveHeld = Held::WhileBlocked;
        qApp->installEventFilter(this);
        return;
    }
    rest();
}

void HoverButton::hideEvent(QHideEvent*) { rest(); }

void HoverButton::showEvent(QShowEvent*) { setLit(false); }

// While the leave is held, the pointer is followed through the other windows' events: the
// button's own window tells nothing while it is blocked, and after that Qt no longer counts the
// button as under the pointer, so no leave of its own would come.
bool HoverButton::eventFilter(QObject* watched, QEvent* event)
{
    if (mLeaveHeld == Held::No || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    const bool mine = widget->window() == window();
    switch (event->type()) {
    case QEvent::Enter:
        if (!mine)
            rest(); // the pointer reached another window
        break;
    case QEvent::WindowUnblocked:
        // Where the pointer is now is not asked: under a window manager the window's own
        // position can read wrong while the modal one goes. Its next event tells.
        if (widget == window())
            mLeaveHeld = Held::UntilPointerMoves;
        break;
    case QEvent::MouseMove:
        if (mLeaveHeld == Held::UntilPointerMoves && mine) {
            if (widget == this) { // Qt has taken it as under the pointer again
                mLeaveHeld = Held::No;
                qApp->removeEventFilter(this);
            } else {
                rest();
            }
        }
        break;
    case QEvent::Leave:
        if (mLeaveHeld == Held::UntilPointerMoves && widget == window())
            rest();
        break;
    default:
        break;
    }
    return false;
}

void HoverButton::rest()
{
    if (mLeaveHeld != Held::No) {
        mLeaveHeld = Held::No;
        qApp->removeEventFilter(this);
    }
    setLit(false);
}

// Every press is taken here, so that no press on a button ever reaches the window beneath and
// drags it.
void HoverButton::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        mPressed = true;
}

void HoverButton::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !mPressed)
        return;
    mPressed = false;
    if (rect().contains(event->position().toPoint()))
        withinErrorBoundary([this] { emit clicked(); }); // the command behind it
}

void HoverButton::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    mPressed = false;
}

} // namespace lendlist
