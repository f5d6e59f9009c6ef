#pragma once

#include <QKeySequence>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QShortcut;

namespace lendlist {

// A button drawn by the window's background, which shows it at rest: the button itself shows
// nothing until the pointer moves over it, then its lit picture (a skin picture file, read when
// it is first lit, in the drawing for the screen it is on) until the pointer leaves or the
// button or its window is hidden, so that it shows nothing when it is next shown. It emits
// clicked() when the left button is pressed and released inside it; the second press of a
// double click is no click.
//
// A button may have a key (Alt and a letter of its label) that clicks it while its window is
// active, as far as a pointer could reach it then (see reachable.h).
class HoverButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString litPictureFile READ litPictureFile WRITE setLitPictureFile)
    Q_PROPERTY(QKeySequence shortcut READ shortcut WRITE setShortcut)
public:
    explicit HoverButton(QWidget* parent = nullptr);

    // The 1x drawing's resource path, ":/skin/main/new-lit.gif".
    const QString& litPictureFile() const { return mLitFile; }
    void setLitPictureFile(const QString& resourcePath);

    bool isLit() const { return mLit; }
    // The lit picture in the drawing for the button's screen, read now if it has not been.
    QPixmap litPicture();

    QKeySequence shortcut() const;
    void setShortcut(const QKeySequence& keys);

signals:
    void clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setLit(bool lit);
    void rest();

    QShortcut* mShortcut = nullptr;
    QString mLitFile;
    QPixmap mLitPicture;
    qreal mLitRatio = 0; // the device pixel ratio mLitPicture was read for; 0: not read
    bool mLit = false;
    bool mPressed = false;
    // A modal window has cut the button's window off from the pointer while the pointer was on
    // the button: the leave waits until the pointer is seen elsewhere.
    enum class Held { No, WhileBlocked, UntilPointerMoves };
    Held mLeaveHeld = Held::No;
};

} // namespace lendlist
