#pragma once

#include <map>
#include <set>
#include <string>
#include <tuple>

#include "toolkit/render/Bitmap.h"

namespace tk::render {

// Decodes image files into bitmaps, once per file and size: PNG (and the
// other raster formats SDL_image reads) at their own size, SVG rasterised
// at the size asked for. A missing or broken file gives nullptr and is
// logged once.
class ImageDecoder {
  public:
    static ImageDecoder& shared();

    // pixelWidth/pixelHeight matter for SVG only; 0 keeps the drawing's own
    // size (and one of them alone keeps its aspect ratio).
    BitmapRef decode(const std::string& path, int pixelWidth = 0, int pixelHeight = 0);
    // Decodes an image held in memory (fetched from the network): not cached, not
    // logged; nullptr when the bytes are no image.
    static BitmapRef decodeData(const std::string& bytes, bool svg, int pixelWidth = 0,
                                int pixelHeight = 0);

  private:
    ImageDecoder() = default;
    std::map<std::tuple<std::string, int, int>, BitmapRef> cache_;
    // Files that could not be decoded: not tried again at any size (the
    // SVG reader leaks a little on every failed parse).
    std::set<std::string> failed_;
};

}  // namespace tk::render
