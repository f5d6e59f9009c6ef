#pragma once

// Every picture of the skin, reduced and ready to be written, named by its path under skin/.

#include "indexed_picture.h"

#include <QImage>
#include <QString>

#include <map>

namespace lendlist::skin {

struct SkinSet {
    std::map<QString, IndexedPicture> gifs; // "main/background.gif" -> picture
    std::map<QString, QImage> pngs;         // "icon/emblem-16.png" -> picture
};

SkinSet drawSkin(double scale);

// One sheet with each window composed from its pictures the way the program shows them.
QImage contactSheet(const SkinSet& skin, double scale);

} // namespace lendlist::skin
