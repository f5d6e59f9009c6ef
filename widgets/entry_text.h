#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace lendlist {

// Entry text is Windows-1252 bytes; the widgets speak Unicode. These convert at that edge.
QString entryTextToQString(std::string_view bytes);
// Characters the code page cannot hold are left out.
std::string entryTextFromQString(const QString& text);

// The filter for text that comes into an editor field from outside the keyboard (a paste, a
// drop, an input method): the characters the code page holds, with every control character
// (tab and line ends included, a CR LF pair being one line end) turned into one space, so that
// an entry line never gets one from the editor. Each character left is one byte of the code page.
QString enteredFieldText(QStringView text);

} // namespace lendlist
