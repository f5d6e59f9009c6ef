#pragma once

class QAction;
class QWidget;

namespace lendlist {

// The undo and redo commands of a window as actions of its own, with their keys: Ctrl+Z, and
// Ctrl+Shift+Z or Ctrl+Y. They are the window's shortcuts, so a field that has the keyboard
// keeps those keys for its own undo; assistive technology finds them among the window's
// actions, each described with its key.
struct HistoryActions {
    QAction* undo = nullptr;
    QAction* redo = nullptr;
};

HistoryActions addHistoryActions(QWidget* window);

} // namespace lendlist
