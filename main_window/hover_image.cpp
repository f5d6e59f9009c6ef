#include "hover_image.h"

#include "application.h"

#include <QMouseEvent>
#include <QPainter>

HoverImage::HoverImage(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    setFocusPolicy(Qt::NoFocus);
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
