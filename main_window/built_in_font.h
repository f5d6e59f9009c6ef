#pragma once

#include <QFont>

namespace lendlist {

// The program writes every text in one font of its own, built in: "Lendlist Mono", which is
// Liberation Mono (with the metrics of Courier New) cut down to the characters of the code page
// by fonts/make_built_in_font.py, so that the list and the fields look the same on every
// machine.
//
// Makes the built-in font the only one the font system knows and registers it. Call it once,
// after the application object is made and before any text is laid out. The font system is
// given a configuration of its own, held in memory, so it never reads the system's font
// configuration and font caches: that work took a quarter of the program's start, for fonts the
// program never draws with. The message box and the menus get a second built-in font, the
// proportional "Lendlist Sans" (Liberation Sans cut down the same way). Returns false if the
// fixed-pitch font could not be registered.
bool useBuiltInFont();

// The font of the message box and the fields' menu: the built-in sans font at 9 points.
QFont proportionalFont();

// The font of the list and the edit fields: the built-in font at 13 pixels, advancing whole
// pixels.
QFont fixedPitchFont();

} // namespace lendlist
