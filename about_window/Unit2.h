#pragma once

#include "ui_Unit2.h"

#include <QDialog>

// The about window: the program's title, the makers' notice and two web addresses, shown
// modally over the main window by its info button. Created once, hidden, and reused.
class TForm2 : public QDialog, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(QWidget* mainWindow);

    // Where the window shows: 200 pixels right of and 18 below the main window's top-left
    // corner, moved just as far as it takes to lie wholly inside the available area.
    static QPoint placeFor(QPoint mainWindowAt, QSize size, const QRect& available);

    void FormCreate(QObject* Sender);
    void FormShow(QObject* Sender);

public slots:
    void okMouseMove();
    void okMouseLeave();
    void okClick();
    void tolvarMouseMove();
    void tolvarMouseLeave();
    void tolvarClick();
    void brenmoorMouseMove();
    void brenmoorMouseLeave();
    void brenmoorClick();

protected:
    void showEvent(QShowEvent* event) override;
    // A dialog closes on Escape; this window takes no keys at all.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* mMainWindow;
};

// The program's about window, from start-up until the program ends.
extern TForm2* Form2;
