#pragma once

#include <QColor>

inline const QColor kSkinRed(222, 0, 33);
inline const QColor kColourKeyLime(0, 255, 0);
