#include "hover_image.h"

#include "application.h"

#include <QAccessibleWidget>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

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
