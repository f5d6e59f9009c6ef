/*
 * Two named colours, inline so all including files share one object.
 */
#pragma once

#include <QColor>

namespace lendlist {

inline const QColor kSkinRed(222, 0, 33);
inline const QColor kColourKeyLime(0, 255, 0);

} // namespace lendlist
