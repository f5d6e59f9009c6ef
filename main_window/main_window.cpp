#include "main_window.h"
#include "ui_main_window.h"

#include "about_window/about_window.h"
#include "application.h"
#include "built_in_font.h"
#include "descriptor_reserve.h"
#include "history_actions.h"
#include "notice_box.h"

#include "widgets/accessible_widgets.h"
#include "widgets/close_key.h"
#include "widgets/entry_text.h"
#include "widgets/error_boundary.h"
#include "widgets/skin_colours.h"
#include "widgets/skin_picture.h"
#include "widgets/window_drag.h"

#include "skin/layout.h"
#include "store/entry_history.h"
#include "store/entry_line.h"
#include "store/store_error.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace lendlist {

MainWindow::MainWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , ui(std::make_unique<Ui::MainWindow>())
    , mEntries(std::make_unique<EntryList>())
    , mDataFile(std::make_unique<DataFile>())
{
    installAccessibleWidgets();
    // What could be read stays in the list also when the load fails; the error is told once
    // the window can show it.
    std::exception_ptr loadError;
    try {
        mDataFile->load(*mEntries);
    } catch (const std::exception&) {
        loadError = std::current_exception();
    }
    mHistory = std::make_unique<EntryHistory>(*mEntries);
    mPendingNotice = dataFileNotice(*mDataFile);

    // Set before the controls exist, so that the list and the fields inherit it and lay out
    // their text once, in the font they keep.
    setFont(fixedPitchFont());
    ui->setupUi(this);
    // The same smallest and largest size, so that no window manager offers to resize or
    // maximise the window.
    setFixedSize(size());
    setWindowTitle(Application::title());
    cutOutLime();

    // Presses on the panels belong to them, never to the window beneath that drags.
    for (QWidget* panel : {ui->windowButtons, ui->commandPanel, ui->editorPanel})
        panel->setAttribute(Qt::WA_NoMousePropagation);
    for (EntryField* field : {ui->objectEdit, ui->nameEdit}) {
        QPalette colours = field->palette();
        colours.setColor(QPalette::Base, Qt::black);
        colours.setColor(QPalette::Text, kSkinRed);
        field->setPalette(colours);
    }
    connectCommands();

    ui->entryList->setEntryList(mEntries.get());
    if (loadError) {
        try {
            std::rethrow_exception(loadError);
        } catch (const std::exception& error) {
            Application::reportError(error);
        }
    }
    for (const std::string& warning : mDataFile->takeWarnings())
        Application::reportError(QString::fromLatin1(warning));
    mAboutWindow = new AboutWindow(this);
    mAboutWindow->keepUncovered(ui->windowButtons);

    // Placed before the window system's window is made, so that it is made where it shows. A
    // made window that moves reports its new place back, and Qt asks the X server where the
    // window is when that report comes in. A window manager that frames the window as it maps
    // it may have put it into a frame still at the screen's corner by then, and it sends no
    // word when the frame then moves to the asked place: Qt would keep 0,0 as the window's
    // place and map screen points (a drop from another program) to the wrong spot.
    if (const QScreen* primary = QGuiApplication::primaryScreen())
        move(startPosition(primary->geometry()));
}

MainWindow::~MainWindow() = default;

void MainWindow::connectCommands()
{
    connect(ui->exitButton, &HoverButton::clicked, this, &QWidget::close);
    closeOnAltF4(this);
    connect(ui->infoButton, &HoverButton::clicked, this, &MainWindow::showAboutWindow);
    connect(ui->newButton, &HoverButton::clicked, this, &MainWindow::addEntry);
    connect(ui->deleteButton, &HoverButton::clicked, this, &MainWindow::deleteSelected);
    connect(ui->editButton, &HoverButton::clicked, this, &MainWindow::editFocusEntry);
    connect(ui->entryList, &EntryListView::doubleClicked, this, &MainWindow::editFocusEntry);
    connect(ui->okButton, &HoverButton::clicked, this, &MainWindow::confirmEditor);
    connect(ui->backButton, &HoverButton::clicked, this, &MainWindow::closeEditor);
    // Enter in the object field goes on to the name field (selecting its whole text); Enter in
    // the name field confirms.
    connect(ui->objectEdit, &EntryField::enterPressed, this,
            [this] { ui->nameEdit->setFocus(Qt::OtherFocusReason); });
    connect(ui->nameEdit, &EntryField::enterPressed, this, &MainWindow::confirmEditor);
    const HistoryActions history = addHistoryActions(this);
    connect(history.undo, &QAction::triggered, this, &MainWindow::undo);
    connect(history.redo, &QAction::triggered, this, &MainWindow::redo);
}

// The colour key: lime pixels of the skin are neither shown nor hit. MaskInColor, despite its
// name, is the mode whose bitmap leaves the lime pixels out of the widget's mask. It is cut in
// window pixels, so from the 1x skin whatever the screen.
void MainWindow::cutOutLime()
{
    setAutoFillBackground(true);
    QPalette lime = palette();
    lime.setColor(QPalette::Window, kColourKeyLime);
    setPalette(lime);

    const QPixmap background = ui->background->picture();
    const QImage skin = background.devicePixelRatio() == 1
                            ? background.toImage()
                            : skinImage(ui->background->pictureFile());
    if (!skin.isNull())
        setMask(
            QBitmap::fromImage(skin.createMaskFromColor(kColourKeyLime.rgb(), Qt::MaskInColor)));
    const bool wayland = QGuiApplication::platformName() == QLatin1String("wayland");
    if (wayland)
        cutOutLimeByTransparency();
    keepSkinPicturesSharp(this, [this, wayland](bool picturesChanged) {
        if (picturesChanged && wayland)
            cutOutLimeByTransparency();
        // The window system takes the mask in device pixels, converted when it is given: on a
        // screen of another ratio it must be given again. An equal mask would be ignored.
        giveMaskAgain();
    });
}

void MainWindow::giveMaskAgain()
{
    const QRegion kept = mask();
    clearMask();
    setMask(kept);
}

// Wayland shapes no window by its mask (it only limits where presses land), so there the lime
// pixels of the skin become transparent ones in a translucent window.
void MainWindow::cutOutLimeByTransparency()
{
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    const QPixmap skin = ui->background->picture();
    QImage cutOut = skin.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < cutOut.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(cutOut.scanLine(y));
        for (int x = 0; x < cutOut.width(); ++x)
            if (qRgb(qRed(row[x]), qGreen(row[x]), qBlue(row[x])) == kColourKeyLime.rgb())
                row[x] = qRgba(0, 0, 0, 0);
    }
    QPixmap picture = QPixmap::fromImage(cutOut);
    picture.setDevicePixelRatio(skin.devicePixelRatio());
    ui->background->setPixmap(picture);
}

std::optional<std::string> MainWindow::saveOnWayOut(bool goingOn)
{
    try {
        const FocusEntry focus = focusEntry();
        const std::uint64_t generation = mEntries->generation();
        // A way out must end: it waits for another lendlist's save only briefly.
        mDataFile->save(*mEntries, goingOn ? DataFile::Then::GoOn : DataFile::Then::End,
                        DataFile::Waiting::Briefly);
        // A merge gave the list new lines: the focus goes back to the entry it was on, so that
        // the editor, open on it, still replaces that one.
        if (mEntries->generation() != generation)
            refocus(focus);
        // The session goes on after a checkpoint: the box of what came in comes once the
        // session manager has its answer. At the session's end nobody would see it; the copies
        // are kept in the state folder all the same.
        if (const QString notice = dataFileNotice(*mDataFile); !notice.isEmpty() && goingOn)
            QMetaObject::invokeMethod(
                this, [this, notice] { showNotice(this, notice); }, Qt::QueuedConnection);
        return std::nullopt;
    } catch (const std::exception& error) {
        try {
            const QString cause = Application::causeOf(error);
            return Application::title().toStdString() + ": " +
                   Application::errorBoxText(error).toStdString() +
                   (cause.isEmpty() ? std::string() : " (" + cause.toStdString() + ")");
        } catch (const std::exception&) {
            return std::string(error.what());
        }
    }
}

MainWindow::FocusEntry MainWindow::focusEntry() const
{
    FocusEntry entry;
    const int focus = mEntries->focusIndex();
    if (focus < 0)
        return entry;
    entry.line = mEntries->lineAt(focus);
    // Lines of the same bytes stand together: which of them it was.
    for (int before = focus - 1; before >= 0 && mEntries->lineViewAt(before) == entry.line;
         --before)
        ++entry.sameBefore;
    return entry;
}

void MainWindow::refocus(const FocusEntry& entry)
{
    if (!entry.line)
        return;
    for (int position = 0; position < mEntries->count(); ++position) {
        if (mEntries->lineViewAt(position) != *entry.line)
            continue;
        int same = 0;
        while (same < entry.sameBefore && position + 1 < mEntries->count() &&
               mEntries->lineViewAt(position + 1) == *entry.line) {
            ++position;
            ++same;
        }
        mEntries->moveFocus(position);
        ui->entryList->bringIntoView(position);
        return;
    }
}

QPoint MainWindow::startPosition(const QRect& screen)
{
    const QSize size = skin::layout::kMainSize;
    return screen.topLeft() + QPoint(std::max(0, (screen.width() - size.width()) / 2),
                                     std::max(0, (screen.height() - size.height()) / 2));
}

void MainWindow::showEvent(QShowEvent* event)
{
    if (!mPlaced) {
        mPlaced = true;
        // Without a window manager nobody else hands a new window the keyboard.
        activateWindow();
        if (!mPendingNotice.isEmpty())
            QMetaObject::invokeMethod(
                this, [this] { showNotice(this, std::exchange(mPendingNotice, QString())); },
                Qt::QueuedConnection);
    }
    // Qt's Wayland window gives the compositor the mask once more as it makes its surface,
    // which follows this event, and then in window pixels where device pixels are due: with
    // QT_SCALE_FACTOR=2 only the top-left quarter of the window would take the pointer. Given
    // again once the surface is there, the mask is converted as it should be.
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        QMetaObject::invokeMethod(this, &MainWindow::giveMaskAgain, Qt::QueuedConnection);
    QWidget::showEvent(event);
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->ignore();
    // One more close while the box of a failed one is waiting or open is no new try: the
    // window goes only once its list is saved.
    if (mCloseFailureTold)
        return;
    withinErrorBoundary([this, event] { saveAndClose(event); });
}

void MainWindow::saveAndClose(QCloseEvent* event)
{
    try {
        const FreedDescriptors forTheSave;
        mDataFile->save(*mEntries);
        mStillBeingWritten = 0;
    } catch (const StillBeingWritten& error) {
        // Another program is writing the file: the close waits for it, a moment at a time, with
        // the window in use meanwhile; only a writer that never stops ends in the error box.
        event->ignore();
        if (++mStillBeingWritten < kStillBeingWrittenTries) {
            QTimer::singleShot(200, this, &QWidget::close);
            return;
        }
        mStillBeingWritten = 0;
        Application::reportError(error);
        return;
    } catch (const std::exception& error) {
        if (Application::roomForErrorBox()) {
            // Shown once the close is over. A close request that comes while the box is open
            // then finds the window blocked by it, as all input is; inside the close, Qt would
            // take it for the close going on and let the window go with its list unsaved.
            mCloseFailureTold = true;
            QMetaObject::invokeMethod(
                this,
                [this, message = QString::fromLatin1(error.what()),
                 cause = Application::causeOf(error)] {
                    Application::reportError(message, cause);
                    mCloseFailureTold = false;
                },
                Qt::QueuedConnection);
        } else {
            // Nothing could tell the user, and the window would stay for nothing: the close
            // becomes a way out (WaysOut), which tries the save once more and otherwise
            // keeps the list in a rescue copy, told on standard error, and ends with code 1.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return;
    }
    if (const QString notice = dataFileNotice(*mDataFile); !notice.isEmpty())
        showNotice(this, notice);
    event->accept();
    QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::changeEvent(QEvent* event)
{
    // The window has one size and stays where it is put: a request to fill the screen (from
    // another program, through the window manager) is taken back at once.
    constexpr Qt::WindowStates kRefused = Qt::WindowMaximized | Qt::WindowFullScreen;
    if (event->type() == QEvent::WindowStateChange && (windowState() & kRefused))
        setWindowState(windowState() & ~kRefused);
    // A window that becomes active with no control holding the focus gives it to the first
    // control that can take it: the list, or the object field while the editor covers the list.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() &&
        (focusWidget() == nullptr || focusWidget() == this)) {
        if (ui->editorPanel->isVisible())
            ui->objectEdit->setFocus(Qt::ActiveWindowFocusReason);
        else
            ui->entryList->setFocus(Qt::ActiveWindowFocusReason);
    }
    QWidget::changeEvent(event);
}

// Dragging: a press anywhere on the window's own surface (the background picture) moves the
// window with the pointer. The window moves itself rather than through
// QWindow::startSystemMove(): on X11, Qt 6.4 hands the window manager the press point in window
// coordinates instead of screen coordinates, and the window jumps away by its own position.
// Wayland lets no program place its own window, so there the compositor moves it.
// The move is worked out in device pixels, so that it holds across screens of different ratios.
void MainWindow::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    if (QGuiApplication::platformName() == QLatin1String("wayland") && windowHandle() &&
        windowHandle()->startSystemMove())
        return;
    mDraggingByHand = true;
    mGrabPoint = event->position().toPoint();
}

void MainWindow::mouseMoveEvent(QMouseEvent* event)
{
    if (mDraggingByHand && (event->buttons() & Qt::LeftButton))
        move(draggedWindowPosition(screenSpaces(screen()), event->globalPosition(), mGrabPoint,
                                   size()));
}

void MainWindow::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        mDraggingByHand = false;
}

// The window has no size to change: a double click on the background is a press, no more.
void MainWindow::mouseDoubleClickEvent(QMouseEvent* event) { mousePressEvent(event); }

void MainWindow::showAboutWindow()
{
    mAboutWindow->exec(); // its own handlers report their errors
    // Back to this window and the control that had the focus, even where the window system
    // hands the activation elsewhere when the about window goes.
    activateWindow();
}

void MainWindow::addEntry()
{
    mEditorMode = AddMode;
    showEditorPanel();
    // Emptied as a new text, not by an edit, so that an undo in a field cannot bring back the
    // entry before.
    ui->objectEdit->setText(QString());
    ui->nameEdit->setText(QString());
    ui->objectEdit->setFocus(Qt::OtherFocusReason); // selects the whole text
}

// The keyboard goes to the object field before the read, so that it is there also when the read
// fails with the index error on an empty list; the panel and the mode stay as set then.
void MainWindow::editFocusEntry()
{
    mEditorMode = ReplaceMode;
    mListLendsFocus = ui->entryList->hasFocus();
    showEditorPanel();
    ui->objectEdit->setFocus(Qt::OtherFocusReason);
    try {
        const EntryFields fields = splitEntryLine(mEntries->lineAt(mEntries->focusIndex()));
        ui->objectEdit->setText(entryTextToQString(fields.object));
        ui->nameEdit->setText(entryTextToQString(fields.name));
        ui->objectEdit->selectAll(); // as when it takes the focus: typing replaces it
    } catch (const std::exception& error) {
        Application::reportError(error);
    }
}

// The focus entry stays in sight, wherever the deleted lines were. Without memory for what undo
// keeps of them, nothing is deleted.
void MainWindow::deleteSelected()
{
    try {
        mHistory->deleteSelectedLines();
        ui->entryList->bringIntoView(mEntries->focusIndex());
    } catch (const std::exception& error) {
        Application::reportError(error);
    }
}

// The fields are filled up with spaces to their widths first; they keep that text until the
// next command. A failed insert leaves the editor open.
void MainWindow::confirmEditor()
{
    int position = -1;
    try {
        ui->objectEdit->setText(ui->objectEdit->text().leftJustified(int(kObjectWidth), u' '));
        ui->nameEdit->setText(ui->nameEdit->text().leftJustified(int(kNameWidth), u' '));
        const std::string line = buildEntryLine(entryTextFromQString(ui->objectEdit->text()),
                                                entryTextFromQString(ui->nameEdit->text()));
        if (mEditorMode == ReplaceMode)
            position = mHistory->replaceLine(mEntries->focusIndex(), line);
        else
            position = mHistory->addLine(line);
    } catch (const std::bad_alloc&) {
        Application::reportError(insertError());
        return;
    } catch (const std::exception& error) {
        Application::reportError(error);
        return;
    }
    hideEditorPanel();
    ui->entryList->bringIntoView(position); // the new line, wherever it sorted to
}

void MainWindow::closeEditor() { hideEditorPanel(); }

// While the panel covers the list, the list takes neither keys nor the focus (a disabled widget
// gets no key events, and Tab and setFocus() pass it by): keys it took would move the focus
// entry unseen, and confirming would replace that entry instead of the one loaded.
void MainWindow::showEditorPanel()
{
    ui->editorPanel->show();
    ui->entryList->setEnabled(false);
}

// A field that loses the focus by hiding leaves it with the window itself, not with another
// control; the list view gets it when the window is next activated. The edit command only
// borrowed the keyboard from the list, so the list takes it back then.
void MainWindow::hideEditorPanel()
{
    const bool fieldHadFocus = focusWidget() == ui->objectEdit || focusWidget() == ui->nameEdit;
    if (fieldHadFocus)
        setFocus(Qt::OtherFocusReason);
    ui->editorPanel->hide();
    ui->entryList->setEnabled(true);
    if (fieldHadFocus && mListLendsFocus)
        ui->entryList->setFocus(Qt::OtherFocusReason);
    mListLendsFocus = false;
}

void MainWindow::undo() { stepHistory(&EntryHistory::undo); }

void MainWindow::redo() { stepHistory(&EntryHistory::redo); }

void MainWindow::stepHistory(std::optional<int> (EntryHistory::*step)())
{
    if (ui->editorPanel->isVisible())
        return;
    try {
        if (const std::optional<int> shown = (mHistory.get()->*step)())
            ui->entryList->bringIntoView(*shown);
    } catch (const std::exception& error) {
        Application::reportError(error);
    }
}

} // namespace lendlist
