#pragma once

// Whole pictures of the two windows as they are to look, before their colours are reduced.
// Each scene draws one window's background with at most one of its buttons lit; a lit
// picture is then the lit scene cut down to the button's rectangle.

#include <QImage>

namespace lendlist::skin {

enum class MainButton { None, Info, Exit, New, Del, Edit };
enum class EditorButton { None, Ok, Back };
enum class AboutButton { None, Ok, FirstAddress, SecondAddress };

// The main window's background. Its corners outside the plate are left black: they are the
// colour key's, and the key is laid on them when the colours are reduced.
QImage mainScene(double scale, MainButton lit = MainButton::None);
QImage editorScene(double scale, EditorButton lit = EditorButton::None);
QImage aboutScene(double scale, AboutButton lit = AboutButton::None);

// The emblem alone on a transparent square, for the program icon.
QImage iconPicture(int size);

} // namespace lendlist::skin
