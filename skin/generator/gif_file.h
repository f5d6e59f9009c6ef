#pragma once

#include "indexed_picture.h"

#include <QString>

namespace lendlist::skin {

// Writes a single-frame GIF89a with a global colour table and no extensions at all: no
// transparency, no animation. Throws std::runtime_error on failure.
void writeGif(const IndexedPicture& picture, const QString& path);

} // namespace lendlist::skin
