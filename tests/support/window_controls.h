/*
 * Looks up a window's controls by object name for tests and gathers them into one struct per
 * window type. `control` searches every descendant of the window by name and class and ends the
 * program, through qFatal, when none matches. The two `ui` overloads build the matching struct, so
 * each call does a fresh lookup of every control. The pointers are not owned and stay valid only
 * while the window and its children exist.
 */
#pragma once

#include "about_window/about_window.h"
#include "main_window.h"
#include "widgets/entry_field.h"
#include "widgets/entry_list_view.h"
#include "widgets/hover_button.h"
#include "widgets/skin_picture.h"

#include <QtGlobal>

namespace lendlist::testing {

// A control of a window by its object name; a missing one ends the test program, naming it.
template <class Control> Control* control(const QWidget& window, const char* name)
{
    // The search goes through all descendants, and both the name and the class must match, so a
    // control of the right name but another class counts as missing.
    auto* found = window.findChild<Control*>(QString::fromLatin1(name));
    if (!found)
        qFatal("%s has no control %s", qPrintable(window.objectName()), name);
    return found;
}

// The about window that the main window made and owns.
inline AboutWindow* aboutWindowOf(const MainWindow& window)
{
    // Only direct children are searched, and an empty name matches any object name, so a nested
    // AboutWindow would not be found.
    auto* about = window.findChild<AboutWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!about)
        qFatal("the main window has no about window");
    return about;
}

// The main window's controls, as a user sees and drives them.
struct MainWindowControls {
    // Each initializer does its own lookup, so building the struct checks all fourteen controls
    // and stops the program at the first one missing.
    explicit MainWindowControls(const MainWindow& window)
        : background(control<SkinPicture>(window, "background"))
        , entryList(control<EntryListView>(window, "entryList"))
        , windowButtons(control<QWidget>(window, "windowButtons"))
        , infoButton(control<HoverButton>(window, "infoButton"))
        , exitButton(control<HoverButton>(window, "exitButton"))
        , commandPanel(control<QWidget>(window, "commandPanel"))
        , newButton(control<HoverButton>(window, "newButton"))
        , deleteButton(control<HoverButton>(window, "deleteButton"))
        , editButton(control<HoverButton>(window, "editButton"))
        , editorPanel(control<QWidget>(window, "editorPanel"))
        , okButton(control<HoverButton>(window, "okButton"))
        , backButton(control<HoverButton>(window, "backButton"))
        , objectEdit(control<EntryField>(window, "objectEdit"))
        , nameEdit(control<EntryField>(window, "nameEdit"))
    {
    }

    // Borrowed from the window: after it is destroyed or rebuilt, call ui again instead of keeping
    // these.
    SkinPicture* background;
    EntryListView* entryList;
    QWidget* windowButtons;
    HoverButton* infoButton;
    HoverButton* exitButton;
    QWidget* commandPanel;
    HoverButton* newButton;
    HoverButton* deleteButton;
    HoverButton* editButton;
    QWidget* editorPanel;
    HoverButton* okButton;
    HoverButton* backButton;
    EntryField* objectEdit;
    EntryField* nameEdit;
};

// The about window's controls.
struct AboutWindowControls {
    explicit AboutWindowControls(const AboutWindow& window)
        : background(control<SkinPicture>(window, "background"))
        , okButton(control<HoverButton>(window, "okButton"))
        , firstAddressButton(control<HoverButton>(window, "firstAddressButton"))
        , secondAddressButton(control<HoverButton>(window, "secondAddressButton"))
    {
    }

    SkinPicture* background;
    HoverButton* okButton;
    HoverButton* firstAddressButton;
    HoverButton* secondAddressButton;
};

// Returns by value and looks everything up again, so a test can call it after any change to the
// window.
inline MainWindowControls ui(const MainWindow& window) { return MainWindowControls(window); }
inline AboutWindowControls ui(const AboutWindow& window) { return AboutWindowControls(window); }

} // namespace lendlist::testing
