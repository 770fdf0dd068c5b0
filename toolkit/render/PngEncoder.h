#pragma once

#include <cstdint>
#include <vector>

#include "toolkit/render/Bitmap.h"

namespace tk::render {

// Encodes a bitmap as PNG bytes, quickly: each row is filtered against the
// one above, which turns flat colour and smooth gradients into runs of
// zeros, and the runs are deflated at zlib's fastest level. The same pixels
// always give the same bytes. Empty where zlib is not available (the
// browser build) or the bitmap is empty.
std::vector<uint8_t> encodePNG(const Bitmap& bitmap);
// The same for `width` × `height` RGBA pixels, top row first.
std::vector<uint8_t> encodePNG(const uint8_t* rgba, int width, int height);

}  // namespace tk::render
