/*
 * Builds the window's undo and redo commands as actions the window owns, each with its keys and a
 * tooltip; addHistoryActions makes both through the helper and hands them back for the caller to
 * connect.
 */
#include "history_actions.h"

#include <QAction>
#include <QWidget>

namespace lendlist {

namespace {

QAction* addAction(QWidget* window, const QString& text, const QString& description,
                   const QList<QKeySequence>& keys)
{
    auto* action = new QAction(text, window);
    action->setShortcuts(keys);
    action->setShortcutContext(Qt::WindowShortcut);
    // keys must hold at least one sequence, since the tooltip names only the first: redo reads
    // "…of the list (Ctrl+Shift+Z)", in the platform's native key text.
    action->setToolTip(description + QLatin1String(" (") +
                       keys.first().toString(QKeySequence::NativeText) + QLatin1Char(')'));
    // A shortcut only fires once a shown widget holds its action; parented to the window, the
    // action is also deleted with it.
    window->addAction(action);
    return action;
}

} // namespace

HistoryActions addHistoryActions(QWidget* window)
{
    const auto control = Qt::ControlModifier;
    return {addAction(window, QStringLiteral("Undo"),
                      QStringLiteral("Undo the last add, delete or edit of the list"),
                      {QKeySequence(control | Qt::Key_Z)}),
            addAction(window, QStringLiteral("Redo"),
                      QStringLiteral("Redo the last undone add, delete or edit of the list"),
                      {QKeySequence(control | Qt::ShiftModifier | Qt::Key_Z),
                       QKeySequence(control | Qt::Key_Y)})};
}

} // namespace lendlist
