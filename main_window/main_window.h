#pragma once

#include "data_file/data_file.h"
#include "store/entry_list.h"

#include <QPoint>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>

namespace lendlist {

namespace Ui {
class MainWindow;
}
class AboutWindow;
class EntryHistory;

// The main window: a borderless skin with the entry list view, the command buttons and the
// entry editor, dragged by its background. It owns the entry list and its data file for the
// whole run, and the about window that its info button opens. Its commands are the slots below;
// each of the ones that can fail reports the failure in the error box and leaves the state as
// far as it got.
class MainWindow : public QWidget {
    Q_OBJECT
public:
    enum EditorMode { AddMode = 0, ReplaceMode = 1 };

    // Loads the data file when it exists; a failed load is reported before the window shows.
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    EntryList& entries() { return *mEntries; }
    EditorMode editorMode() const { return mEditorMode; }

    // Where the window first shows on a screen of that size: centred, never at a negative place.
    static QPoint startPosition(const QRect& screen);

    // Saves for a session that ends without a close, or for its checkpoint when `goingOn` (the
    // list then shows what was merged in). Returns nothing once saved, else the line that tells
    // why not, for standard error: written only after the list is kept elsewhere.
    std::optional<std::string> saveOnWayOut(bool goingOn = false);

public slots:
    void addEntry();
    void editFocusEntry();
    void deleteSelected();
    void confirmEditor();
    void closeEditor();
    void showAboutWindow();
    // The list's own history of adds, deletes and edits, while the editor is closed (its fields
    // keep their own undo); the entry brought back comes into view.
    void undo();
    void redo();

protected:
    void showEvent(QShowEvent* event) override;
    // Refused until the save has succeeded: an error is shown and leaves the window open.
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void cutOutLime();
    void cutOutLimeByTransparency();
    void saveAndClose(QCloseEvent* event);
    void giveMaskAgain();
    void connectCommands();
    void showEditorPanel();
    void hideEditorPanel();
    void stepHistory(std::optional<int> (EntryHistory::*step)());
    // The focus entry by its line (and which of equal lines), so that it can be found again
    // after a merge gave the list new lines.
    struct FocusEntry {
        std::optional<std::string> line;
        int sameBefore = 0;
    };
    FocusEntry focusEntry() const;
    void refocus(const FocusEntry& entry);

    std::unique_ptr<Ui::MainWindow> ui;
    std::unique_ptr<EntryList> mEntries;
    std::unique_ptr<DataFile> mDataFile;
    std::unique_ptr<EntryHistory> mHistory;
    AboutWindow* mAboutWindow = nullptr;
    EditorMode mEditorMode = AddMode;
    bool mListLendsFocus = false; // the list had the keyboard when the edit command took it
    bool mPlaced = false;
    bool mCloseFailureTold = false; // the box of a failed close is waiting or open
    bool mDraggingByHand = false;
    QPoint mGrabPoint;
    QString mPendingNotice; // what the load took in, told once the window shows
    // Closes put off because another program was still writing the file, some 0.6 s each.
    int mStillBeingWritten = 0;
    static constexpr int kStillBeingWrittenTries = 100;
};

} // namespace lendlist
