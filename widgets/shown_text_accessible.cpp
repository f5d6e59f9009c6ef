/*
 * Keeps a window's shown texts as a list in a dynamic property and gives each entry an accessible
 * leaf interface that reads the list anew on every call, by window and index. Replacing the list
 * with setShownTexts() changes what every existing interface reports, and an index past its end
 * makes the interface invalid and its text empty. Text is given as the name and through a
 * read-only text interface with no selection, cursor or character places.
 */
#include "shown_text_accessible.h"

#include "screen_pixels.h"

#include <QVariant>

namespace lendlist {

namespace {

constexpr char kShownTexts[] = "shownTexts";

} // namespace

void setShownTexts(QWidget* window, const QList<ShownText>& texts)
{
    window->setProperty(kShownTexts, QVariant::fromValue(texts));
}

QList<ShownText> shownTexts(const QWidget* window)
{
    // A window never given texts yields an empty list, as the property is then invalid.
    return window->property(kShownTexts).value<QList<ShownText>>();
}

ShownTextAccessible::ShownTextAccessible(QWidget* window, int index)
    : mWindow(window)
    , mIndex(index)
{
}

// QPointer turns null when the window is destroyed, so the interface goes invalid rather than
// dangling.
bool ShownTextAccessible::isValid() const { return mWindow && mIndex < shownTexts(mWindow).size(); }

QWindow* ShownTextAccessible::window() const { return mWindow ? mWindow->windowHandle() : nullptr; }

QAccessibleInterface* ShownTextAccessible::parent() const
{
    return QAccessible::queryAccessibleInterface(mWindow.data());
}

QAccessible::Role ShownTextAccessible::role() const { return QAccessible::StaticText; }

QString ShownTextAccessible::text(QAccessible::Text kind) const
{
    return kind == QAccessible::Name ? shown().text : QString();
}

void ShownTextAccessible::setText(QAccessible::Text, const QString&) {}

QRect ShownTextAccessible::rect() const
{
    const QRect place = shown().place;
    // The place is relative to the window: it is mapped to global Qt pixels, then to screen
    // pixels.
    return mWindow
               ? toScreenPixels(mWindow, QRect(mWindow->mapToGlobal(place.topLeft()), place.size()))
               : QRect();
}

QAccessible::State ShownTextAccessible::state() const
{
    QAccessible::State state;
    state.readOnly = true;
    state.invisible = !mWindow || !mWindow->isVisible();
    return state;
}

void* ShownTextAccessible::interface_cast(QAccessible::InterfaceType type)
{
    return type == QAccessible::TextInterface ? static_cast<QAccessibleTextInterface*>(this)
                                              : nullptr;
}

QString ShownTextAccessible::text(int startOffset, int endOffset) const
{
    // mid() clips to the text, so a range running past the end gives only what remains.
    return shown().text.mid(startOffset, endOffset - startOffset);
}

int ShownTextAccessible::characterCount() const { return static_cast<int>(shown().text.size()); }

// Both offsets are set to zero whatever index is asked, since the text can't be selected.
void ShownTextAccessible::selection(int, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = 0;
}

int ShownTextAccessible::selectionCount() const { return 0; }

void ShownTextAccessible::addSelection(int, int) {}

void ShownTextAccessible::removeSelection(int) {}

void ShownTextAccessible::setSelection(int, int, int) {}

int ShownTextAccessible::cursorPosition() const { return 0; }

void ShownTextAccessible::setCursorPosition(int) {}

QRect ShownTextAccessible::characterRect(int) const { return {}; }

int ShownTextAccessible::offsetAtPoint(const QPoint&) const { return -1; }

void ShownTextAccessible::scrollToSubstring(int, int) {}

QString ShownTextAccessible::attributes(int offset, int* startOffset, int* endOffset) const
{
    *startOffset = *endOffset = offset;
    return {};
}

int ShownTextAccessible::index() const { return mIndex; }

ShownText ShownTextAccessible::shown() const
{
    return isValid() ? shownTexts(mWindow).at(mIndex) : ShownText();
}

} // namespace lendlist
