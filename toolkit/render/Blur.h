#pragma once

#include "toolkit/render/Bitmap.h"

namespace tk::render {

// Blurs a bitmap's alpha with (nearly) a Gaussian of standard deviation
// `sigma` pixels, in a time that does not depend on sigma (the blur reaches
// about three of them; what falls off the edges is lost), and makes every
// pixel white, ready to be drawn tinted.
void blurAlphaToWhite(Bitmap& bitmap, double sigma);

}  // namespace tk::render
