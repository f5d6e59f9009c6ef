#pragma once

#include <QPixmap>
#include <QWidget>

// A picture hot spot laid over a background picture that already shows the button at rest.
// It shows nothing of its own until it is given a picture (its window does that on every
// pointer movement and clears it on leave), and reports a click when the left button is
// pressed and released inside it. The second press of a double click is no click. A button that
// is hidden, or whose window is hidden, is no longer under the pointer and is told so, so that it
// shows nothing when it is next shown.
class HoverImage : public QWidget {
    Q_OBJECT
public:
    explicit HoverImage(QWidget* parent = nullptr);

    // The shown picture is drawn at its natural size from the top-left corner, clipped to the
    // button. Setting the picture that is already shown repaints nothing.
    void setPicture(const QPixmap& picture);
    void clearPicture() { setPicture(QPixmap()); }
    const QPixmap& picture() const { return mPicture; }

signals:
    void mouseMoved();
    void mouseLeft();
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void reportLeave();

    QPixmap mPicture;
    bool mPressed = false;
    // A modal window has cut the button's window off from the pointer while the pointer was on
    // the button: the leave waits until the pointer is seen elsewhere.
    enum class Held { No, WhileBlocked, UntilPointerMoves };
    Held mLeaveHeld = Held::No;
};
