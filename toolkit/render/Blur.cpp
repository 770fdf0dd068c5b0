/*
 * Copies the alpha channel into floats, blurs it in two one-dimensional passes, then writes it
 * back under white; floats keep rounding from building up between the passes.
 */
#include "toolkit/render/Blur.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/foundation/Numeric.h"

namespace tk::render {

void blurAlphaToWhite(Bitmap& bitmap, double sigma) {
    const int w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0 || bitmap.rgba.size() < size_t(w) * h * 4)
        return;
    std::vector<float> alpha(size_t(w) * h);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = bitmap.rgba[i * 4 + 3];
    // A zero, negative or non-finite sigma skips the blur, yet the pixels still turn white below.
    if (std::isfinite(sigma) && sigma > 0) {
        // A sigma of 2 gives a reach of 6 and 13 weights.
        const int reach = clampedInt(std::ceil(3 * sigma), 1, 512);
        std::vector<float> kernel(size_t(2 * reach + 1));
        float sum = 0;
        for (int i = -reach; i <= reach; ++i)
            sum += kernel[size_t(i + reach)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
        for (float& k : kernel)
            k /= sum;
        // One pass along rows, one along columns; `stride` steps along the
        // line, `step` from one line to the next.
        std::vector<float> line;
        auto pass = [&](int count, int length, size_t stride, size_t step) {
            line.resize(size_t(length));
            for (int l = 0; l < count; ++l) {
                float* p = alpha.data() + size_t(l) * step;
                // The line is copied first because results overwrite it in place while later
                // pixels still need the old values.
                for (int i = 0; i < length; ++i)
                    line[size_t(i)] = p[size_t(i) * stride];
                for (int i = 0; i < length; ++i) {
                    // Weights past either end are dropped without rescaling the rest, so alpha
                    // fades towards the edges.
                    int lo = std::max(-reach, -i), hi = std::min(reach, length - 1 - i);
                    float v = 0;
                    for (int k = lo; k <= hi; ++k)
                        v += line[size_t(i + k)] * kernel[size_t(k + reach)];
                    p[size_t(i) * stride] = v;
                }
            }
        };
        pass(h, w, 1, size_t(w));
        pass(w, h, size_t(w), 1);
    }
    for (size_t i = 0; i < alpha.size(); ++i) {
        uint8_t* p = &bitmap.rgba[i * 4];
        p[0] = p[1] = p[2] = 255;
        // Adding 0.5 rounds to nearest; 255.5 still truncates to 255.
        p[3] = uint8_t(std::clamp(alpha[i], 0.0f, 255.0f) + 0.5f);
    }
}

}  // namespace tk::render
