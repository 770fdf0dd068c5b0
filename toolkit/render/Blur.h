#pragma once

#include "toolkit/render/Bitmap.h"

namespace tk::render {

// Blurs a bitmap's alpha with a Gaussian of standard deviation `sigma`
// pixels (the kernel reaches three of them; what falls off the edges is
// lost) and makes every pixel white, ready to be drawn tinted.
void blurAlphaToWhite(Bitmap& bitmap, double sigma);

}  // namespace tk::render
