#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Bitmap.h"

namespace tk::render {

// Decodes image files into bitmaps, once per file and size: PNG (and the
// other raster formats SDL_image reads) at their own size, SVG rasterised
// at the size asked for. A missing or broken file gives nullptr and is
// logged once. An SVG is rasterised only within kMaximumPixels: at its own
// size when it declares one that fits, or fitted into the size asked for.
class ImageDecoder {
  public:
    // The most pixels an image may have (a small file can claim any size).
    static constexpr int64_t kMaximumPixels = 4096 * 4096;

    static ImageDecoder& shared();

    // The size an SVG declares for itself, in pixels at 96 an inch, as its
    // reader takes it: each <svg> element's width and height (the last one
    // given wins), else its view box; a side it does not declare is 0.
    // Nothing when a declared length is negative or not a finite number.
    static std::optional<Size> svgDeclaredSize(std::string_view svg);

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
