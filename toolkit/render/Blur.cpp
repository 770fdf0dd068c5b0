#include "toolkit/render/Blur.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

#include "toolkit/foundation/Numeric.h"

namespace tk::render {

namespace {

// Below this sigma the Gaussian's own kernel is as cheap as three boxes.
constexpr double kBoxesFrom = 4;

}  // namespace

void blurAlphaToWhite(Bitmap& bitmap, double sigma) {
    const int w = bitmap.width, h = bitmap.height;
    if (w <= 0 || h <= 0 || bitmap.rgba.size() < size_t(w) * h * 4)
        return;
    std::vector<float> alpha(size_t(w) * h);
    for (size_t i = 0; i < alpha.size(); ++i)
        alpha[i] = bitmap.rgba[i * 4 + 3];
    // `filter(line, out)` along every row, or down every column; what falls
    // off the ends of a line is lost.
    std::vector<float> line, out;
    auto pass = [&](auto filter, int count, int length, size_t stride, size_t step) {
        line.resize(size_t(length)), out.resize(size_t(length));
        for (int l = 0; l < count; ++l) {
            float* p = alpha.data() + size_t(l) * step;
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = p[size_t(i) * stride];
            filter(line, out);
            for (int i = 0; i < length; ++i)
                p[size_t(i) * stride] = out[size_t(i)];
        }
    };
    auto alongRows = [&](auto filter) { pass(filter, h, w, 1, size_t(w)); };
    auto downColumns = [&](auto filter) { pass(filter, w, h, size_t(w), 1); };
    if (!(std::isfinite(sigma) && sigma > 0)) {
    } else if (sigma < kBoxesFrom) {
        // A narrow kernel, exactly: no dearer than the boxes.
        const int reach = clampedInt(std::ceil(3 * sigma), 1, 512);
        std::vector<float> kernel(size_t(2 * reach + 1));
        float sum = 0;
        for (int i = -reach; i <= reach; ++i)
            sum += kernel[size_t(i + reach)] = float(std::exp(-0.5 * i * i / (sigma * sigma)));
        for (float& k : kernel)
            k /= sum;
        auto gaussian = [&](const std::vector<float>& in, std::vector<float>& result) {
            const int length = int(in.size());
            for (int i = 0; i < length; ++i) {
                int lo = std::max(-reach, -i), hi = std::min(reach, length - 1 - i);
                float v = 0;
                for (int k = lo; k <= hi; ++k)
                    v += in[size_t(i + k)] * kernel[size_t(k + reach)];
                result[size_t(i)] = v;
            }
        };
        alongRows(gaussian);
        downColumns(gaussian);
    } else {
        // Three box blurs in a row come within a few levels of a Gaussian,
        // at a cost per pixel that does not grow with sigma: each box is a
        // running sum. Their widths are the odd ones whose variances add up
        // to sigma squared.
        const double s2 = std::min(sigma, 512.0) * std::min(sigma, 512.0);
        constexpr int kBoxes = 3;
        int lower = int(std::floor(std::sqrt(12 * s2 / kBoxes + 1)));
        if (lower % 2 == 0)
            --lower;
        const int wider = std::clamp(int(std::lround((12 * s2 - kBoxes * lower * lower -
                                                      4.0 * kBoxes * lower - 3.0 * kBoxes) /
                                                     (-4.0 * lower - 4))),
                                     0, kBoxes);
        int radii[kBoxes];
        for (int b = 0; b < kBoxes; ++b)
            radii[b] = ((b < wider ? lower : lower + 2) - 1) / 2;
        // Along the rows a few rows at a time, each with a running sum of
        // its own taking the steps it would alone: the sums do not wait on
        // each other, where one alone waits on itself at every pixel.
        constexpr int kRows = 4;
        std::vector<float> rows(size_t(w) * kRows), other(size_t(w) * kRows);
        for (int y0 = 0; y0 < h; y0 += kRows) {
            const int count = std::min(kRows, h - y0);
            float* first = alpha.data() + size_t(y0) * size_t(w);
            // Rows with nothing in them (the room kept round the ink) stay so.
            if (std::all_of(first, first + size_t(count) * size_t(w),
                            [](float a) { return a == 0; }))
                continue;
            std::copy_n(first, size_t(count) * size_t(w), rows.data());
            float* in = rows.data();
            float* result = other.data();
            for (int b = 0; b < kBoxes; ++b) {
                const int r = radii[b];
                const float scale = 1.0f / float(2 * r + 1);
                float sum[kRows] = {};
                for (int k = 0; k < count; ++k)
                    for (int i = 0; i < std::min(r, w); ++i)
                        sum[k] += in[size_t(k) * size_t(w) + size_t(i)];
                // Where the box reaches past either end of the row is gone
                // through apart, so the middle, most of the row, tests
                // nothing.
                auto run = [&](int from, int to, auto enters, auto leaves) {
                    for (int i = from; i < to; ++i)
                        for (int k = 0; k < count; ++k) {
                            const float* line = in + size_t(k) * size_t(w);
                            if constexpr (enters)
                                sum[k] += line[i + r];
                            if constexpr (leaves)
                                sum[k] -= line[i - r - 1];
                            result[size_t(k) * size_t(w) + size_t(i)] = sum[k] * scale;
                        }
                };
                const int entering = std::max(0, w - r), leaving = std::min(w, r + 1);
                const std::true_type yes;
                const std::false_type no;
                run(0, std::min(entering, leaving), yes, no);
                run(leaving, entering, yes, yes);
                run(entering, leaving, no, no);
                run(std::max(entering, leaving), w, no, yes);
                std::swap(in, result);
            }
            std::copy_n(in, size_t(count) * size_t(w), alpha.data() + size_t(y0) * size_t(w));
        }
        // Down the columns the same running sums, one row of them at a time:
        // each column's sum takes the same steps as it would alone, but the
        // row moves together, in vector code and through memory in order.
        // A column's sum holds at most a box of levels, where single
        // precision drifts by hundredths of a level over thousands of rows.
        std::vector<float> sums(static_cast<size_t>(w));
        std::vector<float> next(alpha.size());
        for (int b = 0; b < kBoxes; ++b) {
            const int r = radii[b];
            const float scale = 1.0f / float(2 * r + 1);
            std::fill(sums.begin(), sums.end(), 0.0f);
            auto row = [&](int y) { return alpha.data() + size_t(y) * size_t(w); };
            for (int y = 0; y < std::min(r, h); ++y)
                for (int x = 0; x < w; ++x)
                    sums[size_t(x)] += row(y)[x];
            for (int y = 0; y < h; ++y) {
                const float* enters = y + r < h ? row(y + r) : nullptr;
                const float* leaves = y - r - 1 >= 0 ? row(y - r - 1) : nullptr;
                float* sum = sums.data();
                float* to = next.data() + size_t(y) * size_t(w);
                if (enters && leaves)
                    for (int x = 0; x < w; ++x)
                        to[x] = (sum[x] += enters[x] - leaves[x]) * scale;
                else if (enters)
                    for (int x = 0; x < w; ++x)
                        to[x] = (sum[x] += enters[x]) * scale;
                else if (leaves)
                    for (int x = 0; x < w; ++x)
                        to[x] = (sum[x] -= leaves[x]) * scale;
                else
                    for (int x = 0; x < w; ++x)
                        to[x] = sum[x] * scale;
            }
            alpha.swap(next);
        }
    }
    // A pixel a word at a time, white in its low bytes and its alpha in the
    // high one, so the loop goes in vector code.
    static_assert(std::endian::native == std::endian::little);
    uint8_t* to = bitmap.rgba.data();
    for (size_t i = 0; i < alpha.size(); ++i) {
        // Clamped once a whole number: float comparisons would keep it scalar.
        const int a = std::clamp(int(alpha[i] + 0.5f), 0, 255);
        const uint32_t pixel = 0xffffffu | uint32_t(a) << 24;
        std::memcpy(to + i * 4, &pixel, sizeof pixel);
    }
}

}  // namespace tk::render
