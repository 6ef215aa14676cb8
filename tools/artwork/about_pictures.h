#pragma once

#include <QImage>
#include <cstdint>

#include "container/container_writer.h"

namespace tilomat::tools {

// The pictures of the About box, drawn with Qt's painter, and the picture containers they are
// stored in. The box lays the title and the animation over the background at fixed places,
// which the drawing here leaves room for.
inline constexpr int kAboutWidth = 320;
inline constexpr int kAboutHeight = 240;
inline constexpr int kTitleX = 117;
inline constexpr int kTitleY = 145;
inline constexpr int kTitleWidth = 86;
inline constexpr int kTitleHeight = 16;
inline constexpr int kStripHeight = 15;
inline constexpr int kAnimationX = 105;
inline constexpr int kAnimationY = 55;
inline constexpr int kAnimationWidth = 110;
inline constexpr int kAnimationHeight = 82;
inline constexpr int kAnimationFrames = 45;

// A calm pattern, made seamless by the program's own tile blend and laid over the whole box,
// with a light stage for the animation and the title.
QImage background_picture();
// The word "Tilomat" on the background's own pixels under it, so that an opaque copy fits.
QImage title_picture(const QImage& background);
// The bottom strip with the copyright and the version.
QImage copyright_picture();
// Frame f of the animation: a tile whose margin folds over, which then multiplies into a
// seamless 3 x 3 pattern and gathers back into one tile. Pixels outside the shape have alpha 0;
// every pixel is either fully opaque or fully transparent.
QImage animation_frame(int f);

// Picture containers: one palette-coded 5-6-5 frame (with the key colour 0 in "VC" when keyed),
// and the animation as Cinepak frames with run-length masks.
Bytes palette_picture(const QImage& picture, bool keyed);
Bytes animation_picture();

// The 5-6-5 word the palette coding stores for a colour.
uint16_t rgb565(QRgb color);

}  // namespace tilomat::tools
