// The image decoder with SVG: any drawing at its own size and at a size
// asked for, the first two bytes choosing it, stays within the pixel limit.
#include <string>

#include "toolkit/render/ImageDecoder.h"

using tk::render::ImageDecoder;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    int side = data[0] % 4 == 0 ? 0 : data[0] * 4;
    int other = data[1] % 4 == 0 ? 0 : data[1] * 4;
    std::string svg(reinterpret_cast<const char*>(data) + 2, size - 2);
    (void)ImageDecoder::svgDeclaredSize(svg);
    for (auto [w, h] : {std::pair{0, 0}, std::pair{side, other}}) {
        auto bitmap = ImageDecoder::decodeData(svg, true, w, h);
        if (bitmap && int64_t(bitmap->width) * bitmap->height > ImageDecoder::kMaximumPixels)
            __builtin_trap();
    }
    return 0;
}
