#pragma once

namespace lendlist {

// The skin is pixel art with a colour-key outline: it stays crisp at whole device pixels per
// window pixel and blurs and frays at anything between. Qt rounds the scale the screen reports
// (Xft.dpi, say) as its rounding policy says, but takes the factors of QT_SCALE_FACTOR and
// QT_SCREEN_SCALE_FACTORS as they are; this rounds those the same way (to the nearest whole
// factor, halves up, at least 1), in the environment, before the application object reads
// them.
void roundScaleFactorsInEnvironment();

} // namespace lendlist
