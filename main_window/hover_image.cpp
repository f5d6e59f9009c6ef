#include "hover_image.h"

#include "application.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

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

// To assistive technology a hover image is what it looks like: a push button, named by its
// accessible name, whose press action is a click.
class HoverImageAccessible : public QAccessibleWidget {
public:
    explicit HoverImageAccessible(HoverImage* button)
        : QAccessibleWidget(button, QAccessible::Button)
    {
    }

    QStringList actionNames() const override
    {
        return QStringList(pressAction()) + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        if (action != pressAction()) {
            QAccessibleWidget::doAction(action);
            return;
        }
        // Only where a pointer could click it: shown, and not behind a modal window.
        auto* button = static_cast<HoverImage*>(widget());
        const QWidget* modal = QApplication::activeModalWidget();
        if (button->isVisible() && button->isEnabled() && (!modal || modal == button->window()))
            Application::runReportingErrors([button] { emit button->clicked(); });
    }
};

QAccessibleInterface* accessibleHoverImage(const QString& className, QObject* object)
{
    if (className == QLatin1String("HoverImage") && object && object->isWidgetType())
        return new HoverImageAccessible(static_cast<HoverImage*>(object));
    return nullptr;
}

} // namespace

HoverImage::HoverImage(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
    static const bool accessible = (QAccessible::installFactory(accessibleHoverImage), true);
    Q_UNUSED(accessible);
}

void HoverImage::setPicture(const QPixmap& picture)
{
    if (picture.cacheKey() == mPicture.cacheKey())
        return;
    mPicture = picture; // shares the holder's image data
    update();
}

void HoverImage::paintEvent(QPaintEvent*)
{
    if (mPicture.isNull())
        return;
    QPainter painter(this);
    painter.drawPixmap(0, 0, mPicture);
}

void HoverImage::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
    Application::runReportingErrors([this] { emit mouseMoved(); });
}

void HoverImage::leaveEvent(QEvent*)
{
    // The leave that a modal window's opening sends reaches the button only when the pointer was
    // on it at the window's last pointer event: the pointer is still there.
    if (mLeaveHeld == Held::No && isVisible() && blockedByModalWindow(this)) {
        mLeaveHeld = Held::WhileBlocked;
        qApp->installEventFilter(this);
        return;
    }
    reportLeave();
}

void HoverImage::hideEvent(QHideEvent*) { reportLeave(); }

// While the leave is held, the pointer is followed through the other windows' events: the
// button's own window tells nothing while it is blocked, and after that Qt no longer counts the
// button as under the pointer, so no leave of its own would come.
bool HoverImage::eventFilter(QObject* watched, QEvent* event)
{
    if (mLeaveHeld == Held::No || !watched->isWidgetType())
        return false;
    const auto* widget = static_cast<QWidget*>(watched);
    const bool mine = widget->window() == window();
    switch (event->type()) {
    case QEvent::Enter:
        if (!mine)
            reportLeave(); // the pointer reached another window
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
                reportLeave();
            }
        }
        break;
    case QEvent::Leave:
        if (mLeaveHeld == Held::UntilPointerMoves && widget == window())
            reportLeave();
        break;
    default:
        break;
    }
    return false;
}

void HoverImage::reportLeave()
{
    if (mLeaveHeld != Held::No) {
        mLeaveHeld = Held::No;
        qApp->removeEventFilter(this);
    }
    Application::runReportingErrors([this] { emit mouseLeft(); });
}

// Every press is taken here, so that no press on a button ever reaches the window beneath and
// drags it.
void HoverImage::mousePressEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() == Qt::LeftButton)
        mPressed = true;
}

void HoverImage::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
    if (event->button() != Qt::LeftButton || !mPressed)
        return;
    mPressed = false;
    if (rect().contains(event->position().toPoint()))
        Application::runReportingErrors([this] { emit clicked(); });
}

void HoverImage::mouseDoubleClickEvent(QMouseEvent* event)
{
    event->accept();
    mPressed = false;
}
