#include "Unit1.h"

#include "Unit2.h"
#include "application.h"
#include "built_in_font.h"
#include "cell_text.h"
#include "entry_text.h"
#include "skin_colours.h"
#include "skin_picture.h"
#include "window_drag.h"

#include "store/entry_line.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QWindow>

#include <algorithm>
#include <iostream>

TForm1* Form1 = nullptr;

TForm1::TForm1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
{
    // Set before the controls exist, so that the list and the fields inherit it and lay out
    // their text once, in the font they keep.
    setFont(fixedPitchFont());
    setupUi(this);
    // The same smallest and largest size, so that no window manager offers to resize or
    // maximise the window.
    setFixedSize(size());
    new_->setObjectName(QStringLiteral("new"));
    setWindowTitle(Application::title());
    setAutoFillBackground(true);
    QPalette lime = palette();
    lime.setColor(QPalette::Window, kColourKeyLime);
    setPalette(lime);

    // The colour key: lime pixels of the skin are neither shown nor hit. MaskInColor, despite
    // its name, is the mode whose bitmap leaves the lime pixels out of the widget's mask. It is
    // cut in window pixels, so from the 1x skin whatever the screen.
    const QPixmap background = Image1->picture();
    const QImage skin = background.devicePixelRatio() == 1 ? background.toImage()
                                                           : skinImage(Image1->pictureFile());
    if (!skin.isNull())
        setMask(QBitmap::fromImage(
            skin.createMaskFromColor(kColourKeyLime.rgb(), Qt::MaskInColor)));
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    if (wayland)
        cutOutLimeByTransparency();
    keepSkinPicturesSharp(this, [this, wayland](bool picturesChanged) {
        if (picturesChanged && wayland)
            cutOutLimeByTransparency();
        // The window system takes the mask in device pixels, converted when it is given: on a
        // screen of another ratio it must be given again. An equal mask would be ignored.
        const QRegion kept = mask();
        clearMask();
        setMask(kept);
    });

    // Presses on the panels belong to them, never to the window beneath that drags.
    for (QWidget* panel : {Panel1, Panel2, Panel3})
        panel->setAttribute(Qt::WA_NoMousePropagation);

    for (EntryField* field : {Edit1, Edit2}) {
        QPalette black = field->palette();
        black.setColor(QPalette::Base, Qt::black);
        field->setPalette(black);
    }

    ListBox1->setEntryList(&mEntries);
    ListBox1->setDrawItem(
        [this](QPainter& canvas, int index, const QRect& rect) { ListBox1DrawItem(canvas, index, rect); });

    Application::runReportingErrors([this] { FormCreate(this); });
}

TForm1::~TForm1() = default;

// Wayland shapes no window by its mask (it only limits where presses land), so there the lime
// pixels of the skin become transparent ones in a translucent window.
void TForm1::cutOutLimeByTransparency()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    const QPixmap skin = Image1->picture();
    QImage cutOut = skin.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cutOut.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(cutOut.scanLine(y));
        for (int x = 0; x < cutOut.width(); ++x)
            if (qRgb(qRed(row[x]), qGreen(row[x]), qBlue(row[x])) == kColourKeyLime.rgb())
                row[x] = qRgba(0, 0, 0, 0);
    }
    QPixmap picture = QPixmap::fromImage(cutOut);
    picture.setDevicePixelRatio(skin.devicePixelRatio());
    Image1->setPixmap(picture);
}

void TForm1::FormCreate(QObject*)
{
    // Painting is always composed off-screen by Qt's backing store: nothing to switch on.
    for (EntryField* field : {Edit1, Edit2}) {
        QPalette red = field->palette();
        red.setColor(QPalette::Text, kSkinRed);
        field->setPalette(red);
    }
    if (mDataFile.exists())
        mDataFile.load(mEntries);
}

void TForm1::FormClose(QObject*, TCloseAction&)
{
    mDataFile.save(mEntries);
}

bool TForm1::saveAtSessionEnd()
{
    try {
        mDataFile.save(mEntries);
        return true;
    } catch (const std::exception& error) {
        std::cerr << Application::title().toStdString() << ": "
                  << Application::errorBoxText(QString::fromLatin1(error.what())).toStdString()
                  << '\n';
        return false;
    }
}

QPoint TForm1::startPosition(const QRect& screen)
{
    return screen.topLeft() + QPoint(std::max(0, (screen.width() - 673) / 2),
                                     std::max(0, (screen.height() - 214) / 2));
}

void TForm1::showEvent(QShowEvent* event)
{
    if (!mPlaced) {
        mPlaced = true;
        if (const QScreen* primary = QGuiApplication::primaryScreen())
            move(startPosition(primary->geometry()));
        // Without a window manager nobody else hands a new window the keyboard.
        activateWindow();
    }
    QWidget::showEvent(event);
}

void TForm1::closeEvent(QCloseEvent* event)
{
    // Refused until the save has succeeded: an error is shown and leaves the window open.
    TCloseAction action = caFree;
    bool saved = false;
    Application::runReportingErrors([&] {
        FormClose(this, action);
        saved = true;
    });
    if (!saved) {
        event->ignore();
        return;
    }
    event->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void TForm1::changeEvent(QEvent* event)
{
    // A window that becomes active with no control holding the focus gives it to the first
    // control that can take it: the list, or the object field while the editor covers the list.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        (focusWidget() == nullptr || focusWidget() == this)) {
        if (Panel3->isVisible())
            Edit1->setFocus(Qt::ActiveWindowFocusReason);
        else
            ListBox1->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::changeEvent(event);
}

// Dragging: a press anywhere on the window's own surface (the background picture) moves the
// window with the pointer. The window moves itself rather than through
// QWindow::startSystemMove(): on X11, Qt 6.4 hands the window manager the press point in window
// coordinates instead of screen coordinates, and the window jumps away by its own position.
// Wayland lets no program place its own window, so there the compositor moves it.
// The move is worked out in device pixels, so that it holds across screens of different ratios.
void TForm1::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QGuiApplication::platformName() == QLatin1String("wayland") && windowHandle() &&
        windowHandle()->startSystemMove())
        return;
    mDraggingByHand = true;
    mGrabPoint = event->position().toPoint();
}

void TForm1::mouseMoveEvent(QMouseEvent* event)
{
    if (mDraggingByHand && (event->buttons() & Qt::LeftButton))
        move(draggedWindowPosition(screenSpaces(screen()), event->globalPosition(), mGrabPoint,
                                   size()));
}

void TForm1::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mDraggingByHand = false;
}

// The window has no size to change: a double click on the background is a press, no more.
void TForm1::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void TForm1::ListBox1DrawItem(QPainter& canvas, int index, const QRect& rect)
{
    QColor fill = Qt::black;
    QColor text = kSkinRed;
    if (mEntries.isSelected(index)) {
        fill = kSkinRed;
        text = Qt::black;
    }
    // The fill under the whole row is the text's opaque background as well.
    canvas.fillRect(rect, fill);
    canvas.setPen(text);
    drawCellText(canvas, QPoint(rect.left() + 2, rect.top()), rect.right() + 1,
                 mEntries.lineViewAt(index));
}

// The hover pictures: each button shows its holder's picture while the pointer moves over it.
void TForm1::infoMouseMove() { info->setPicture(Image5->picture()); }
void TForm1::infoMouseLeave() { info->clearPicture(); }
void TForm1::exitMouseMove() { exit->setPicture(Image4->picture()); }
void TForm1::exitMouseLeave() { exit->clearPicture(); }
void TForm1::newMouseMove() { new_->setPicture(Image6->picture()); }
void TForm1::newMouseLeave() { new_->clearPicture(); }
void TForm1::delMouseMove() { del->setPicture(Image7->picture()); }
void TForm1::delMouseLeave() { del->clearPicture(); }
void TForm1::editMouseMove() { edit->setPicture(Image11->picture()); }
void TForm1::editMouseLeave() { edit->clearPicture(); }
void TForm1::okMouseMove() { ok->setPicture(Image9->picture()); }
void TForm1::okMouseLeave() { ok->clearPicture(); }
void TForm1::backMouseMove() { back->setPicture(Image10->picture()); }
void TForm1::backMouseLeave() { back->clearPicture(); }

void TForm1::exitClick() { close(); }

void TForm1::infoClick()
{
    Form2->exec();
    // Back to this window and the control that had the focus, even where the window system
    // hands the activation elsewhere when the about window goes.
    activateWindow();
}

void TForm1::newClick()
{
    mEditorMode = AddMode;
    showEditorPanel();
    Edit1->clear();
    Edit2->clear();
    Edit1->setFocus(Qt::OtherFocusReason); // selects the whole text
}

// The keyboard goes to the object field before the read, so that it is there also when the read
// fails with the index error on an empty list; the panel and the mode stay as set then.
void TForm1::editClick()
{
    mEditorMode = ReplaceMode;
    mListLendsFocus = ListBox1->hasFocus();
    showEditorPanel();
    Edit1->setFocus(Qt::OtherFocusReason);
    const lendlist::EntryFields fields =
        lendlist::splitEntryLine(mEntries.lineAt(mEntries.focusIndex()));
    Edit1->setText(entryTextToQString(fields.object));
    Edit2->setText(entryTextToQString(fields.name));
    Edit1->selectAll(); // as when it takes the focus: typing replaces it
}

void TForm1::ListBox1DblClick() { editClick(); }

void TForm1::delClick() { mEntries.deleteSelectedLines(); }

void TForm1::okClick()
{
    Edit1->setText(Edit1->text().leftJustified(int(lendlist::kObjectWidth), u' '));
    Edit2->setText(Edit2->text().leftJustified(int(lendlist::kNameWidth), u' '));
    const std::string line = lendlist::buildEntryLine(entryTextFromQString(Edit1->text()),
                                                      entryTextFromQString(Edit2->text()));
    if (mEditorMode == ReplaceMode)
        mEntries.replaceLine(mEntries.focusIndex(), line);
    else
        mEntries.addLine(line);
    hideEditorPanel();
}

void TForm1::backClick() { hideEditorPanel(); }

// While the panel covers the list, the list takes neither keys nor the focus (a disabled widget
// gets no key events, and Tab and setFocus() pass it by): keys it took would move the focus
// entry unseen, and confirming would replace that entry instead of the one loaded.
void TForm1::showEditorPanel()
{
    Panel3->show();
    ListBox1->setEnabled(false);
}

// A field that loses the focus by hiding leaves it with the window itself, not with another
// control; the list view gets it when the window is next activated. The edit command only
// borrowed the keyboard from the list, so the list takes it back then.
void TForm1::hideEditorPanel()
{
    const bool fieldHadFocus = focusWidget() == Edit1 || focusWidget() == Edit2;
    if (fieldHadFocus)
        setFocus(Qt::OtherFocusReason);
    Panel3->hide();
    ListBox1->setEnabled(true);
    if (fieldHadFocus && mListLendsFocus)
        ListBox1->setFocus(Qt::OtherFocusReason);
    mListLendsFocus = false;
}

void TForm1::Edit1KeyPress(char& Key)
{
    if (Key == '\r') {
        Edit2->setFocus(Qt::OtherFocusReason); // selects the whole text
        Key = '\0';
    }
}

void TForm1::Edit2KeyPress(char& Key)
{
    if (Key == '\r') {
        okClick();
        Key = '\0';
    }
}
