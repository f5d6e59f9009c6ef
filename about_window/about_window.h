#pragma once

#include <QDialog>

#include <memory>

namespace lendlist {

namespace Ui {
class AboutWindow;
}

// The about window: the program's title, the makers' notice and two web addresses, shown
// modally over the window that owns it (the main window) by exec(). Made once, hidden, and
// reused; only its OK button closes it.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    explicit AboutWindow(QWidget* owner);
    ~AboutWindow() override;

    // Keeps that control of the owner (its info and exit buttons) uncovered wherever it shows.
    void keepUncovered(const QWidget* control) { mUncovered = control; }

    // Where the window shows: 200 pixels right of and 18 below the owner's top-left corner,
    // moved just as far as it takes to lie wholly inside the available area. Where that would
    // cover `uncovered`, it goes to the nearest place beside it that still lies inside.
    static QPoint placeFor(QPoint ownerAt, QSize size, const QRect& available,
                           const QRect& uncovered = {});

    void setVisible(bool visible) override;

protected:
    // A dialog closes on Escape; this window takes no keys at all.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void placeBesideOwner();

    std::unique_ptr<Ui::AboutWindow> ui;
    const QWidget* mUncovered = nullptr;
};

} // namespace lendlist
