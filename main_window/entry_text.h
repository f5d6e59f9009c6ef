#pragma once

#include <QString>
#include <string>
#include <string_view>

// Entry text is Windows-1252 bytes; the widgets speak Unicode. These convert at that edge.
QString entryTextToQString(std::string_view bytes);
// Characters the code page cannot hold are left out.
std::string entryTextFromQString(const QString& text);
