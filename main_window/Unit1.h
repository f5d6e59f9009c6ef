#pragma once

#include "ui_Unit1.h"

#include "store/data_file.h"
#include "store/entry_list.h"

#include <QWidget>

class QCloseEvent;

// The main window: a borderless skin with the entry list view, the command buttons and the
// entry editor. It owns the entry list for the whole run. Its controls are the members that
// Unit1.ui declares, under the names used throughout (ListBox1, Panel3, Edit1, ok ...); the
// button "new" is the member new_, since new is a C++ keyword.
class TForm1 : public QWidget, public Ui::TForm1 {
    Q_OBJECT
public:
    enum EditorMode { AddMode = 0, ReplaceMode = 1 };
    enum TCloseAction { caNone, caHide, caFree, caMinimize };

    explicit TForm1(QWidget* parent = nullptr);
    ~TForm1() override;

    lendlist::EntryList& entries() { return mEntries; }
    EditorMode editorMode() const { return mEditorMode; }

    // Where the window first shows on a screen of that size: centred, never at a negative place.
    static QPoint startPosition(const QRect& screen);

    // Saves for a session that ends without a close; a failure goes to standard error.
    bool saveAtSessionEnd();

    void FormCreate(QObject* Sender);
    void FormClose(QObject* Sender, TCloseAction& Action);
    void ListBox1DrawItem(QPainter& canvas, int index, const QRect& rect);

public slots:
    void infoMouseMove();
    void infoMouseLeave();
    void infoClick();
    void exitMouseMove();
    void exitMouseLeave();
    void exitClick();
    void newMouseMove();
    void newMouseLeave();
    void newClick();
    void delMouseMove();
    void delMouseLeave();
    void delClick();
    void editMouseMove();
    void editMouseLeave();
    void editClick();
    void okMouseMove();
    void okMouseLeave();
    void okClick();
    void backMouseMove();
    void backMouseLeave();
    void backClick();
    void ListBox1DblClick();
    void Edit1KeyPress(char& Key);
    void Edit2KeyPress(char& Key);

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void showEditorPanel();
    void hideEditorPanel();
    void cutOutLimeByTransparency();

    lendlist::EntryList mEntries;
    lendlist::DataFile mDataFile;
    EditorMode mEditorMode = AddMode;
    bool mListLendsFocus = false; // the list had the keyboard when the edit command took it
    bool mPlaced = false;
    bool mDraggingByHand = false;
    QPoint mGrabPoint;
};

// The program's main window, from start-up until the program ends.
extern TForm1* Form1;
