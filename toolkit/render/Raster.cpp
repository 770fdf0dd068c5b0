#include "toolkit/render/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Wider vectors where the machine has them, chosen at run time; GCC builds
// for x86-64 only (not the browser's, which has none of these).
#if defined(__SSE2__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && \
    !defined(__EMSCRIPTEN__)
#define TK_RASTER_AVX2 1
#include <immintrin.h>
#endif

#include "toolkit/foundation/Numeric.h"

namespace tk::render {

namespace {

inline uint8_t toByte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}

constexpr float kInv255 = 1.0f / 255.0f;

// Which side owns a pixel centre that lies exactly on an edge: an edge and
// its reverse (the same edge seen from the neighbouring triangle) always
// answer differently.
inline bool ownsBoundary(double dx, double dy) {
    return dy > 0 || (dy == 0 && dx < 0);
}

struct Edge {
    double ax, ay, dx, dy;
    bool owns;
    // Exact in sign: the operands are floats and half-integers, so both
    // products are exact doubles.
    double at(double px, double py) const { return dx * (py - ay) - dy * (px - ax); }
    bool inside(double px, double py) const {
        double e = at(px, py);
        return e > 0 || (e == 0 && owns);
    }
};

struct Sample {
    float r, g, b, a;
};

// std::floor without a call into the maths library, which a processor
// without rounding instructions needs: the same value for every float
// (whole ones and those beyond the 24 bits of a fraction are their own).
inline float floorOf(float v) {
    if (!(std::abs(v) < 8388608.0f))
        return std::floor(v);
    const float whole = float(int(v));
    return whole > v ? whole - 1 : whole;
}

// False, leaving `out` as it was, where all four texels are clear (an
// image's empty corners): the sample would blend nothing.
inline bool sampleBilinear(const Bitmap& t, float u, float v, Sample& out) {
    float fx = u * float(t.width) - 0.5f, fy = v * float(t.height) - 0.5f;
    float x0f = floorOf(fx), y0f = floorOf(fy);
    float wx = fx - x0f, wy = fy - y0f;
    auto clampX = [&](float x) { return clampedInt(x, 0, t.width - 1); };
    auto clampY = [&](float y) { return clampedInt(y, 0, t.height - 1); };
    int x0 = clampX(x0f), x1 = clampX(x0f + 1), y0 = clampY(y0f), y1 = clampY(y0f + 1);
    const uint8_t* p00 = &t.rgba[(size_t(y0) * t.width + x0) * 4];
    const uint8_t* p10 = &t.rgba[(size_t(y0) * t.width + x1) * 4];
    const uint8_t* p01 = &t.rgba[(size_t(y1) * t.width + x0) * 4];
    const uint8_t* p11 = &t.rgba[(size_t(y1) * t.width + x1) * 4];
    if ((p00[3] | p10[3] | p01[3] | p11[3]) == 0)
        return false;
    float mixed[4];
    for (int i = 0; i < 4; ++i) {
        float top = p00[i] + (p10[i] - p00[i]) * wx;
        float bottom = p01[i] + (p11[i] - p01[i]) * wx;
        mixed[i] = (top + (bottom - top) * wy) * kInv255;
    }
    out = {mixed[0], mixed[1], mixed[2], mixed[3]};
    return true;
}

inline void blend(uint8_t* d, const Sample& s) {
    if (s.a <= 0)
        return;
    if (s.a >= 1) {
        d[0] = toByte(s.r), d[1] = toByte(s.g), d[2] = toByte(s.b), d[3] = 255;
        return;
    }
    float keep = 1 - s.a;
    d[0] = toByte(s.r * s.a + d[0] * kInv255 * keep);
    d[1] = toByte(s.g * s.a + d[1] * kInv255 * keep);
    d[2] = toByte(s.b * s.a + d[2] * kInv255 * keep);
    d[3] = toByte(s.a + d[3] * kInv255 * keep);
}

// blend() of one colour over `count` pixels, with the same arithmetic in
// loops the compiler turns into vector code.
void blendRun(uint8_t* d, int count, const Sample& s) {
    if (s.a <= 0)
        return;
    const float keep = 1 - s.a;
    const float pre[4] = {s.r * s.a, s.g * s.a, s.b * s.a, s.a};
    for (int i = 0; i < count; ++i, d += 4)
        for (int c = 0; c < 4; ++c)
            d[c] = uint8_t(int(
                std::min(std::max(pre[c] + d[c] * kInv255 * keep, 0.0f), 1.0f) * 255.0f + 0.5f));
}

// toByte() for finite numbers, its clamp as min and max, which the
// compiler can turn into vector code.
inline uint8_t toByteAnyNumber(float v) {
    return uint8_t(int(std::min(std::max(v, 0.0f), 1.0f) * 255.0f + 0.5f));
}

// `count` pixels of one colour from `d`: the first, then doubling copies,
// which run far faster than a pixel at a time over a screen-wide background.
void fillRow(uint8_t* d, const uint8_t colour[4], int count) {
    if (count <= 0)
        return;
    std::memcpy(d, colour, 4);
    for (size_t done = 4, n = size_t(count) * 4; done < n;) {
        size_t chunk = std::min(done, n - done);
        std::memcpy(d + done, d, chunk);
        done += chunk;
    }
}

// One pixel of a triangle with interpolated colours, and texture if any,
// from the edge values of its row; a copy of the vertices of its own, so
// that a loop of them keeps everything in registers.
struct Shader {
    Vertex p0, p1, p2;
    double k0, k1, dy0, dy1, ax0, ax1, inv;
    const Bitmap* texture;

    [[gnu::always_inline]] inline void operator()(uint8_t* row, int x) const {
        double cx = x + 0.5;
        float w0 = float((k0 - dy0 * (cx - ax0)) * inv);
        float w1 = float((k1 - dy1 * (cx - ax1)) * inv);
        float w2 = 1 - w0 - w1;
        Sample s{p0.r * w0 + p1.r * w1 + p2.r * w2, p0.g * w0 + p1.g * w1 + p2.g * w2,
                 p0.b * w0 + p1.b * w1 + p2.b * w2, p0.a * w0 + p1.a * w1 + p2.a * w2};
        if (texture) {
            float u = p0.u * w0 + p1.u * w1 + p2.u * w2;
            float t = p0.v * w0 + p1.v * w1 + p2.v * w2;
            Sample tex;
            if (!sampleBilinear(*texture, u, t, tex))
                return;  // clear: nothing to blend
            s = {s.r * tex.r, s.g * tex.g, s.b * tex.b, s.a * tex.a};
        }
        blend(row + size_t(x) * 4, s);
    }
};

#if defined(__SSE2__)
// Four pixels of Shader with a texture, in vector code with the same
// operations in the same order (single and double precision as there, no
// fused steps), so the bytes are the same. False, drawing nothing, where a
// texture coordinate is out of the range the quick floor covers.
bool shadeTextured4(uint8_t* d, int x, const Shader& sh) {
    const Bitmap& t = *sh.texture;
    const __m128d c01 = _mm_setr_pd(x + 0.5, x + 1.5), c23 = _mm_setr_pd(x + 2.5, x + 3.5);
    auto weight = [&](double k, double dy, double ax) {
        const __m128d kv = _mm_set1_pd(k), dyv = _mm_set1_pd(dy), axv = _mm_set1_pd(ax),
                      inv = _mm_set1_pd(sh.inv);
        auto half = [&](__m128d cx) {
            return _mm_cvtpd_ps(
                _mm_mul_pd(_mm_sub_pd(kv, _mm_mul_pd(dyv, _mm_sub_pd(cx, axv))), inv));
        };
        return _mm_movelh_ps(half(c01), half(c23));
    };
    const __m128 w0 = weight(sh.k0, sh.dy0, sh.ax0), w1 = weight(sh.k1, sh.dy1, sh.ax1);
    const __m128 one = _mm_set1_ps(1.0f), zero = _mm_setzero_ps();
    const __m128 w2 = _mm_sub_ps(_mm_sub_ps(one, w0), w1);
    auto mix3 = [&](float a, float b, float c) {
        return _mm_add_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(a), w0), _mm_mul_ps(_mm_set1_ps(b), w1)),
            _mm_mul_ps(_mm_set1_ps(c), w2));
    };
    const __m128 u = mix3(sh.p0.u, sh.p1.u, sh.p2.u), v = mix3(sh.p0.v, sh.p1.v, sh.p2.v);
    const __m128 half = _mm_set1_ps(0.5f);
    const __m128 fx = _mm_sub_ps(_mm_mul_ps(u, _mm_set1_ps(float(t.width))), half);
    const __m128 fy = _mm_sub_ps(_mm_mul_ps(v, _mm_set1_ps(float(t.height))), half);
    const __m128 limit = _mm_set1_ps(8388608.0f);
    const __m128 sign = _mm_set1_ps(-0.0f);
    if (_mm_movemask_ps(_mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, fx), limit),
                                   _mm_cmplt_ps(_mm_andnot_ps(sign, fy), limit))) != 0xf)
        return false;
    auto floorOf4 = [&](__m128 f) {
        const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(f));
        return _mm_sub_ps(whole, _mm_and_ps(_mm_cmpgt_ps(whole, f), one));
    };
    const __m128 x0f = floorOf4(fx), y0f = floorOf4(fy);
    const __m128 wx = _mm_sub_ps(fx, x0f), wy = _mm_sub_ps(fy, y0f);
    auto clampTo = [&](__m128 f, int hi) {
        return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(f, zero), _mm_set1_ps(float(hi))));
    };
    alignas(16) int xs0[4], xs1[4], ys0[4], ys1[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(xs0), clampTo(x0f, t.width - 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(xs1), clampTo(_mm_add_ps(x0f, one), t.width - 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(ys0), clampTo(y0f, t.height - 1));
    _mm_store_si128(reinterpret_cast<__m128i*>(ys1), clampTo(_mm_add_ps(y0f, one), t.height - 1));
    alignas(16) uint32_t q00[4], q10[4], q01[4], q11[4];
    const uint8_t* base = t.rgba.data();
    for (int i = 0; i < 4; ++i) {
        const size_t r0 = size_t(ys0[i]) * size_t(t.width), r1 = size_t(ys1[i]) * size_t(t.width);
        std::memcpy(&q00[i], base + (r0 + size_t(xs0[i])) * 4, 4);
        std::memcpy(&q10[i], base + (r0 + size_t(xs1[i])) * 4, 4);
        std::memcpy(&q01[i], base + (r1 + size_t(xs0[i])) * 4, 4);
        std::memcpy(&q11[i], base + (r1 + size_t(xs1[i])) * 4, 4);
    }
    auto load = [](const uint32_t* q) {
        return _mm_load_si128(reinterpret_cast<const __m128i*>(q));
    };
    const __m128i t00 = load(q00), t10 = load(q10), t01 = load(q01), t11 = load(q11);
    const __m128i byte = _mm_set1_epi32(0xff);
    // Lanes whose four texels are all clear blend nothing.
    const __m128i alphas =
        _mm_srli_epi32(_mm_or_si128(_mm_or_si128(t00, t10), _mm_or_si128(t01, t11)), 24);
    const __m128 clear = _mm_castsi128_ps(_mm_cmpeq_epi32(alphas, _mm_setzero_si128()));
    if (_mm_movemask_ps(clear) == 0xf)
        return true;
    const __m128 inv255 = _mm_set1_ps(kInv255);
    __m128 tex[4];
    for (int c = 0; c < 4; ++c) {
        auto channel = [&](__m128i q) { return _mm_and_si128(_mm_srli_epi32(q, 8 * c), byte); };
        const __m128i a00 = channel(t00), a10 = channel(t10), a01 = channel(t01),
                      a11 = channel(t11);
        const __m128 top = _mm_add_ps(_mm_cvtepi32_ps(a00),
                                      _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(a10, a00)), wx));
        const __m128 bottom = _mm_add_ps(_mm_cvtepi32_ps(a01),
                                         _mm_mul_ps(_mm_cvtepi32_ps(_mm_sub_epi32(a11, a01)), wx));
        tex[c] = _mm_mul_ps(_mm_add_ps(top, _mm_mul_ps(_mm_sub_ps(bottom, top), wy)), inv255);
    }
    const __m128 sr = _mm_mul_ps(mix3(sh.p0.r, sh.p1.r, sh.p2.r), tex[0]);
    const __m128 sg = _mm_mul_ps(mix3(sh.p0.g, sh.p1.g, sh.p2.g), tex[1]);
    const __m128 sb = _mm_mul_ps(mix3(sh.p0.b, sh.p1.b, sh.p2.b), tex[2]);
    const __m128 sa = _mm_mul_ps(mix3(sh.p0.a, sh.p1.a, sh.p2.a), tex[3]);
    // blend(): opaque samples replace, clear ones leave the pixel, others mix.
    auto toBytes = [&](__m128 f) {
        return _mm_cvttps_epi32(_mm_add_ps(
            _mm_mul_ps(_mm_min_ps(_mm_max_ps(f, zero), one), _mm_set1_ps(255.0f)), half));
    };
    const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d));
    const __m128 keep = _mm_sub_ps(one, sa);
    auto dest = [&](int c) {
        return _mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(dv, 8 * c), byte));
    };
    auto over = [&](__m128 s, __m128 premultipliedBy, int c) {
        return toBytes(_mm_add_ps(_mm_mul_ps(s, premultipliedBy),
                                  _mm_mul_ps(_mm_mul_ps(dest(c), inv255), keep)));
    };
    const __m128i mixed = _mm_or_si128(
        _mm_or_si128(over(sr, sa, 0), _mm_slli_epi32(over(sg, sa, 1), 8)),
        _mm_or_si128(
            _mm_slli_epi32(over(sb, sa, 2), 16),
            _mm_slli_epi32(toBytes(_mm_add_ps(sa, _mm_mul_ps(_mm_mul_ps(dest(3), inv255), keep))),
                           24)));
    const __m128i opaque = _mm_or_si128(
        _mm_or_si128(toBytes(sr), _mm_slli_epi32(toBytes(sg), 8)),
        _mm_or_si128(_mm_slli_epi32(toBytes(sb), 16), _mm_set1_epi32(int(0xff000000u))));
    const __m128i covers = _mm_castps_si128(_mm_cmpge_ps(sa, one));
    const __m128i leaves =
        _mm_or_si128(_mm_castps_si128(clear), _mm_castps_si128(_mm_cmple_ps(sa, zero)));
    __m128i out = _mm_or_si128(_mm_and_si128(covers, opaque), _mm_andnot_si128(covers, mixed));
    out = _mm_or_si128(_mm_and_si128(leaves, dv), _mm_andnot_si128(leaves, out));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d), out);
    return true;
}
#endif

// Pixels a row of shadeRun handles at once: its colours stay on the stack.
constexpr int kRun = 64;

// An edge's value along a row, k - dy * (cx - ax), in Edge::at's operations.
struct RowEdge {
    double k, ax, dy;
};

// `count` pixels from column `x` of a triangle with interpolated colours and
// no texture, all inside it, with the same arithmetic as a pixel at a time:
// the colours in one loop of vector code, then the bytes.
void shadeRun(uint8_t* d, int x, int count, const Vertex& p0, const Vertex& p1, const Vertex& p2,
              RowEdge e0, RowEdge e1, double inv) {
    float r[kRun], g[kRun], b[kRun], a[kRun];
    for (int i = 0; i < count; ++i) {
        double cx = (x + i) + 0.5;
        float w0 = float((e0.k - e0.dy * (cx - e0.ax)) * inv);
        float w1 = float((e1.k - e1.dy * (cx - e1.ax)) * inv);
        float w2 = 1 - w0 - w1;
        r[i] = p0.r * w0 + p1.r * w1 + p2.r * w2;
        g[i] = p0.g * w0 + p1.g * w1 + p2.g * w2;
        b[i] = p0.b * w0 + p1.b * w1 + p2.b * w2;
        a[i] = p0.a * w0 + p1.a * w1 + p2.a * w2;
    }
    // An opaque gradient's interpolated alpha lands a rounding below 1 on a
    // few pixels only: the covering bytes are worked out for all (vector
    // code, the target unread), and only those few are blended.
    uint8_t covering[kRun][4];
    for (int i = 0; i < count; ++i) {
        covering[i][0] = toByteAnyNumber(r[i]);
        covering[i][1] = toByteAnyNumber(g[i]);
        covering[i][2] = toByteAnyNumber(b[i]);
        covering[i][3] = 255;
    }
    for (int i = 0; i < count; ++i, d += 4) {
        if (a[i] >= 1)
            std::memcpy(d, covering[i], 4);
        else
            blend(d, {r[i], g[i], b[i], a[i]});
    }
}

}  // namespace

void Raster::reset(int x, int y, int width, int height) {
    resize(x, y, width, height);
    std::fill(rgba_.begin(), rgba_.end(), uint8_t(0));
}

void Raster::resize(int x, int y, int width, int height) {
    ink_.clear();
    x_ = x, y_ = y;
    width_ = std::max(width, 0), height_ = std::max(height, 0);
    rgba_.resize(size_t(width_) * height_ * 4);
}

void Raster::clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    ink_.clear();
    if (rgba_.empty())
        return;
    const uint8_t colour[4] = {r, g, b, a};
    fillRow(rgba_.data(), colour, int(rgba_.size() / 4));
}

void Raster::drawTriangles(std::span<const Vertex> vertices, std::span<const int> indices,
                           const Bitmap* texture) {
    ink_.clear();
    if (texture && (texture->width <= 0 || texture->height <= 0 ||
                    texture->rgba.size() < size_t(texture->width) * texture->height * 4))
        return;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        int a = indices[i], b = indices[i + 1], c = indices[i + 2];
        int n = int(vertices.size());
        if (a < 0 || b < 0 || c < 0 || a >= n || b >= n || c >= n)
            continue;
        triangle(vertices[a], vertices[b], vertices[c], texture);
    }
}

void Raster::triangle(const Vertex& a0, const Vertex& b0, const Vertex& c0, const Bitmap* texture) {
    const Vertex* v[3] = {&a0, &b0, &c0};
    double px[3], py[3];
    for (int i = 0; i < 3; ++i) {
        if (!std::isfinite(v[i]->x) || !std::isfinite(v[i]->y))
            return;
        px[i] = double(v[i]->x) - x_;
        py[i] = double(v[i]->y) - y_;
    }
    double area = (px[1] - px[0]) * (py[2] - py[0]) - (py[1] - py[0]) * (px[2] - px[0]);
    if (area == 0)
        return;
    if (area < 0) {
        std::swap(v[1], v[2]), std::swap(px[1], px[2]), std::swap(py[1], py[2]);
        area = -area;
    }
    // e[i] is the edge opposite vertex i, so its value over the area is
    // vertex i's barycentric weight.
    Edge e[3];
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3, k = (i + 2) % 3;
        double dx = px[k] - px[j], dy = py[k] - py[j];
        e[i] = {px[j], py[j], dx, dy, ownsBoundary(dx, dy)};
    }
    double minX = std::min({px[0], px[1], px[2]}), maxX = std::max({px[0], px[1], px[2]});
    double minY = std::min({py[0], py[1], py[2]}), maxY = std::max({py[0], py[1], py[2]});
    // Pixels whose centres can be inside.
    int x0 = clampedInt(std::ceil(minX - 0.5), 0, width_), x1 = clampedInt(maxX, -1, width_ - 1);
    int y0 = clampedInt(std::ceil(minY - 0.5), 0, height_), y1 = clampedInt(maxY, -1, height_ - 1);
    if (x0 > x1 || y0 > y1)
        return;

    const bool flat = !texture && v[0]->r == v[1]->r && v[0]->r == v[2]->r && v[0]->g == v[1]->g &&
                      v[0]->g == v[2]->g && v[0]->b == v[1]->b && v[0]->b == v[2]->b &&
                      v[0]->a == v[1]->a && v[0]->a == v[2]->a;
    const double inv = 1.0 / area;
    const bool opaque = flat && v[0]->a >= 1;
    const uint8_t solid[4] = {toByte(v[0]->r), toByte(v[0]->g), toByte(v[0]->b), 255};
    // The vertices' values as locals: stores into the byte rows may alias
    // anything, so fields read through pointers would be reloaded every pixel.
    const Vertex p0 = *v[0], p1 = *v[1], p2 = *v[2];
    const Sample flatColour{p0.r, p0.g, p0.b, p0.a};
    const double ax0 = e[0].ax, dy0 = e[0].dy, ax1 = e[1].ax, dy1 = e[1].dy;
    uint8_t* const pixels = rgba_.data();
    for (int y = y0; y <= y1; ++y) {
        double cy = y + 0.5;
        // The span of centres inside all three edges, widened by a pixel on
        // each side and then tested exactly.
        double lo = x0 + 0.5, hi = x1 + 0.5;
        bool empty = false, onAnEdge = false;
        for (const Edge& edge : e) {
            // edge.at(x, cy) = edge.dx * (cy - ay) - edge.dy * (x - ax) >= 0
            double k = edge.dx * (cy - edge.ay);
            if (edge.dy > 0)
                hi = std::min(hi, edge.ax + k / edge.dy);
            else if (edge.dy < 0)
                lo = std::max(lo, edge.ax + k / edge.dy);
            else if (k < 0)
                empty = true;
            else if (k == 0)
                onAnEdge = true;  // the row runs along an edge: test every pixel
        }
        if (empty || hi < lo - 1)
            continue;
        int sx0 = std::max(x0, clampedInt(std::floor(lo - 0.5), x0 - 1, x1 + 2) - 1);
        int sx1 = std::min(x1, clampedInt(std::ceil(hi - 0.5), x0 - 2, x1) + 1);
        // Centres a pixel or more inside the span are inside every edge for
        // certain (the span's ends are off by far less): pixels [in0, in1]
        // are drawn untested, only those near the ends are tested exactly.
        int in0 = sx1 + 1, in1 = sx1;
        if (!onAnEdge) {
            const double sureLo = lo + 1, sureHi = hi - 1;
            in0 = clampedInt(std::ceil(sureLo - 0.5), sx0, sx1 + 1);
            while (in0 > sx0 && in0 - 0.5 >= sureLo)
                --in0;
            while (in0 <= sx1 && in0 + 0.5 < sureLo)
                ++in0;
            in1 = clampedInt(std::floor(sureHi - 0.5), in0 - 1, sx1);
            while (in1 < sx1 && in1 + 1.5 <= sureHi)
                ++in1;
            while (in1 >= in0 && in1 + 0.5 > sureHi)
                --in1;
        }
        auto inside = [&](int x) {
            double cx = x + 0.5;
            return e[0].inside(cx, cy) && e[1].inside(cx, cy) && e[2].inside(cx, cy);
        };
        uint8_t* row = pixels + (size_t(y) * width_) * 4;
        if (opaque) {
            // One colour covering what it lands on: its bytes, copied.
            for (int x = sx0; x < in0; ++x)
                if (inside(x))
                    std::memcpy(row + size_t(x) * 4, solid, 4);
            fillRow(row + size_t(in0) * 4, solid, in1 + 1 - in0);
            for (int x = std::max(in1 + 1, in0); x <= sx1; ++x)
                if (inside(x))
                    std::memcpy(row + size_t(x) * 4, solid, 4);
            continue;
        }
        // Each edge's value at (cx, cy) is k - dy * (cx - ax), the same
        // operations as Edge::at, so the weights are bit for bit the same.
        const double k0 = e[0].dx * (cy - e[0].ay), k1 = e[1].dx * (cy - e[1].ay);
        const Shader shader{p0, p1, p2, k0, k1, dy0, dy1, ax0, ax1, inv, texture};
        auto shade = [&](int x) {
            if (flat)
                blend(row + size_t(x) * 4, flatColour);
            else
                shader(row, x);
        };
        for (int x = sx0; x < in0; ++x)
            if (inside(x))
                shade(x);
        if (flat) {
            blendRun(row + size_t(in0) * 4, std::max(in1 + 1 - in0, 0), flatColour);
        } else if (texture) {
            int x = in0;
#if defined(__SSE2__)
            for (; x + 3 <= in1; x += 4)
                if (!shadeTextured4(row + size_t(x) * 4, x, shader))
                    for (int k = 0; k < 4; ++k)
                        shader(row, x + k);
#endif
            for (; x <= in1; ++x)
                shader(row, x);
        } else {
            for (int x = in0; x <= in1; x += kRun)
                shadeRun(row + size_t(x) * 4, x, std::min(kRun, in1 + 1 - x), p0, p1, p2,
                         {k0, ax0, dy0}, {k1, ax1, dy1}, inv);
        }
        for (int x = std::max(in1 + 1, in0); x <= sx1; ++x)
            if (inside(x))
                shade(x);
    }
}

namespace {

// x / 255 rounded, exact for x <= 255 * 255, without dividing.
inline unsigned div255(unsigned x) {
    return (x + 128 + ((x + 128) >> 8)) >> 8;
}

#if defined(__SSE2__)
// For each of four pixels k, the picture's pixel at index[k] along `row`
// (into `left`) and the one right of it (into `right`).
inline void pixelPairsOf4(const uint8_t* row, const int32_t* index, __m128i& left, __m128i& right) {
    auto pair = [row](int32_t i) {
        return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + size_t(i) * 4));
    };
    const __m128 first = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(index[0]), pair(index[1])));
    const __m128 second = _mm_castsi128_ps(_mm_unpacklo_epi64(pair(index[2]), pair(index[3])));
    left = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(2, 0, 2, 0)));
    right = _mm_castps_si128(_mm_shuffle_ps(first, second, _MM_SHUFFLE(3, 1, 3, 1)));
}

// Four pixels a vector: every x86-64 machine has these, and the browser
// build made for WebAssembly SIMD takes them through its toolchain's SSE2
// headers (as fast there as the same code in its own vector operations).
namespace sse2 {
using Reg = __m128i;
constexpr size_t kPixels = 4;
inline Reg load(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void store(uint8_t* p, Reg v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}
inline Reg zero() {
    return _mm_setzero_si128();
}
inline Reg set16(short v) {
    return _mm_set1_epi16(v);
}
inline Reg set32(int v) {
    return _mm_set1_epi32(v);
}
inline Reg add16(Reg a, Reg b) {
    return _mm_add_epi16(a, b);
}
inline Reg sub16(Reg a, Reg b) {
    return _mm_sub_epi16(a, b);
}
inline Reg mul16(Reg a, Reg b) {
    return _mm_mullo_epi16(a, b);
}
inline Reg shiftRight8(Reg a) {
    return _mm_srli_epi16(a, 8);
}
// Each widened pixel's alpha in all four of its channels.
inline Reg alphas16(Reg a) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(a, 0xff), 0xff);
}
inline Reg bitAnd(Reg a, Reg b) {
    return _mm_and_si128(a, b);
}
inline Reg bitOr(Reg a, Reg b) {
    return _mm_or_si128(a, b);
}
inline Reg equal8(Reg a, Reg b) {
    return _mm_cmpeq_epi8(a, b);
}
inline bool allSet(Reg a) {
    return _mm_movemask_epi8(a) == 0xffff;
}
inline Reg unpackLow8(Reg a) {
    return _mm_unpacklo_epi8(a, _mm_setzero_si128());
}
inline Reg unpackHigh8(Reg a) {
    return _mm_unpackhi_epi8(a, _mm_setzero_si128());
}
inline Reg pack16(Reg lo, Reg hi) {
    return _mm_packus_epi16(lo, hi);
}
// The high halves of the 32-bit products of unsigned 16-bit values.
inline Reg mulHigh16(Reg a, Reg b) {
    return _mm_mulhi_epu16(a, b);
}
// The 16-bit values of a and b taken in turns, from the low or high half.
inline Reg interleaveLow16(Reg a, Reg b) {
    return _mm_unpacklo_epi16(a, b);
}
inline Reg interleaveHigh16(Reg a, Reg b) {
    return _mm_unpackhi_epi16(a, b);
}
inline Reg add32(Reg a, Reg b) {
    return _mm_add_epi32(a, b);
}
inline Reg shiftRight16of32(Reg a) {
    return _mm_srli_epi32(a, 16);
}
// 32-bit values that fit in 16 bits, narrowed.
inline Reg pack32(Reg lo, Reg hi) {
    return _mm_packs_epi32(lo, hi);
}
inline void pixelPairs(const uint8_t* row, const int32_t* index, Reg& left, Reg& right) {
    pixelPairsOf4(row, index, left, right);
}
// Four 16-bit weights, each in the four channels of its pixel widened as
// unpackLow8 and unpackHigh8 widen them.
inline void spread16(const uint16_t* w, Reg& lo, Reg& hi) {
    const Reg pairs = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(w));
    const Reg twice = _mm_unpacklo_epi16(pairs, pairs);
    lo = _mm_unpacklo_epi32(twice, twice), hi = _mm_unpackhi_epi32(twice, twice);
}
#include "toolkit/render/RasterBlend.inl"
}  // namespace sse2
#endif

#if defined(TK_RASTER_AVX2)
// Eight pixels a vector, on machines that have them, found at run time.
// Each 128-bit half widens and packs on its own, as the narrower vectors
// do, so the pixels come out the same.
#pragma GCC push_options
#pragma GCC target("avx2")
namespace avx2 {
using Reg = __m256i;
constexpr size_t kPixels = 8;
inline Reg load(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void store(uint8_t* p, Reg v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline Reg zero() {
    return _mm256_setzero_si256();
}
inline Reg set16(short v) {
    return _mm256_set1_epi16(v);
}
inline Reg set32(int v) {
    return _mm256_set1_epi32(v);
}
inline Reg add16(Reg a, Reg b) {
    return _mm256_add_epi16(a, b);
}
inline Reg sub16(Reg a, Reg b) {
    return _mm256_sub_epi16(a, b);
}
inline Reg mul16(Reg a, Reg b) {
    return _mm256_mullo_epi16(a, b);
}
inline Reg shiftRight8(Reg a) {
    return _mm256_srli_epi16(a, 8);
}
inline Reg alphas16(Reg a) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(a, 0xff), 0xff);
}
inline Reg bitAnd(Reg a, Reg b) {
    return _mm256_and_si256(a, b);
}
inline Reg bitOr(Reg a, Reg b) {
    return _mm256_or_si256(a, b);
}
inline Reg equal8(Reg a, Reg b) {
    return _mm256_cmpeq_epi8(a, b);
}
inline bool allSet(Reg a) {
    return _mm256_movemask_epi8(a) == -1;
}
inline Reg unpackLow8(Reg a) {
    return _mm256_unpacklo_epi8(a, _mm256_setzero_si256());
}
inline Reg unpackHigh8(Reg a) {
    return _mm256_unpackhi_epi8(a, _mm256_setzero_si256());
}
inline Reg pack16(Reg lo, Reg hi) {
    return _mm256_packus_epi16(lo, hi);
}
inline Reg mulHigh16(Reg a, Reg b) {
    return _mm256_mulhi_epu16(a, b);
}
inline Reg interleaveLow16(Reg a, Reg b) {
    return _mm256_unpacklo_epi16(a, b);
}
inline Reg interleaveHigh16(Reg a, Reg b) {
    return _mm256_unpackhi_epi16(a, b);
}
inline Reg add32(Reg a, Reg b) {
    return _mm256_add_epi32(a, b);
}
inline Reg shiftRight16of32(Reg a) {
    return _mm256_srli_epi32(a, 16);
}
inline Reg pack32(Reg lo, Reg hi) {
    return _mm256_packs_epi32(lo, hi);
}
inline void pixelPairs(const uint8_t* row, const int32_t* index, Reg& left, Reg& right) {
    __m128i left0, right0, left1, right1;
    pixelPairsOf4(row, index, left0, right0);
    pixelPairsOf4(row, index + 4, left1, right1);
    left = _mm256_set_m128i(left1, left0), right = _mm256_set_m128i(right1, right0);
}
// Each half widens its own four pixels: the first two of each half low.
inline void spread16(const uint16_t* w, Reg& lo, Reg& hi) {
    const __m128i all = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const Reg twice = _mm256_set_m128i(_mm_unpackhi_epi16(all, all), _mm_unpacklo_epi16(all, all));
    lo = _mm256_unpacklo_epi32(twice, twice), hi = _mm256_unpackhi_epi32(twice, twice);
}
#include "toolkit/render/RasterBlend.inl"
}  // namespace avx2
#pragma GCC pop_options

bool widerVectors = __builtin_cpu_supports("avx2");
#endif

// `n` premultiplied pixels faded by `o` (of 255) over `d`.
void over(uint8_t* d, const uint8_t* s, size_t n, unsigned o) {
    size_t i = 0;
#if defined(TK_RASTER_AVX2)
    if (widerVectors)
        i = avx2::over(d, s, n, o);
#endif
#if defined(__SSE2__)
    i += sse2::over(d + 4 * i, s + 4 * i, n - i, o);
#endif
    s += 4 * i, d += 4 * i;
    for (; i < n; ++i, s += 4, d += 4) {
        const unsigned a = div255(s[3] * o), keep = 255u - a;
        for (int c = 0; c < 4; ++c)
            d[c] = uint8_t(div255(s[c] * o) + div255(d[c] * keep));
    }
}

// `n` pixels of a picture moved right and down by fractions of a pixel,
// faded by `o` and put over `d`: each the bilinear mix, by weights `w` of
// 256 in all, of the picture's pixel there, the one to its left, the one
// above and the one above that. `row` and `above` start at the first's.
void movedOver(uint8_t* d, const uint8_t* row, const uint8_t* above, size_t n, const unsigned w[4],
               unsigned o) {
    size_t i = 0;
#if defined(TK_RASTER_AVX2)
    if (widerVectors)
        i = avx2::movedOver(d, row, above, n, w, o);
#endif
#if defined(__SSE2__)
    i += sse2::movedOver(d + 4 * i, row + 4 * i, above + 4 * i, n - i, w, o);
#endif
    row += 4 * i, above += 4 * i, d += 4 * i;
    uint8_t moved[4];
    for (; i < n; ++i, row += 4, above += 4, d += 4) {
        for (int c = 0; c < 4; ++c)
            moved[c] = uint8_t(
                (row[c] * w[0] + row[c - 4] * w[1] + above[c] * w[2] + above[c - 4] * w[3] + 128) >>
                8);
        over(d, moved, 1, o);
    }
}

// One pixel of resampled(): the same arithmetic, a channel at a time.
inline void resampledPixel(uint8_t* out, const uint8_t* upper, const uint8_t* lower,
                           unsigned across, unsigned down) {
    for (int c = 0; c < 4; ++c) {
        const unsigned above = upper[c] * (256 - across) + upper[c + 4] * across;
        const unsigned below = lower[c] * (256 - across) + lower[c + 4] * across;
        out[c] = uint8_t((above * (256 - down) + below * down + 32768) >> 16);
    }
}

// `n` pixels resampled from between two rows of a picture (see the vector
// code's), into `out`.
void resampled(uint8_t* out, const uint8_t* upper, const uint8_t* lower, const int32_t* index,
               const uint16_t* across, size_t n, unsigned down) {
    size_t k = 0;
#if defined(TK_RASTER_AVX2)
    if (widerVectors)
        k = avx2::resampled(out, upper, lower, index, across, n, down);
#endif
#if defined(__SSE2__)
    k += sse2::resampled(out + 4 * k, upper, lower, index + k, across + k, n - k, down);
#endif
    for (; k < n; ++k)
        resampledPixel(out + 4 * k, upper + size_t(index[k]) * 4, lower + size_t(index[k]) * 4,
                       across[k], down);
}

}  // namespace

void Raster::composite(const Raster& group, float opacity, int dx, int dy, int fx, int fy) {
    compositeWithin(x_, y_, x_ + width_, y_ + height_, group, opacity, dx, dy, fx, fy);
}

void Raster::compositeWithin(int x0, int y0, int x1, int y1, const Raster& group, float opacity,
                             int dx, int dy, int fx, int fy, std::span<const Columns> hidden,
                             int hiddenTop) {
    ink_.clear();
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    const unsigned o = unsigned(std::lround(opacity * 255));
    fx = std::clamp(fx, 0, 255), fy = std::clamp(fy, 0, 255);
    if (o == 0 || group.width_ <= 0 || group.height_ <= 0)
        return;
    const int sx = group.x_ + dx, sy = group.y_ + dy;
    const int gx0 = std::max({sx, x_, x0}), gx1 = std::min({sx + group.width_, x_ + width_, x1});
    const int gy0 = std::max({sy, y_, y0}), gy1 = std::min({sy + group.height_, y_ + height_, y1});
    if (gx0 >= gx1 || gy0 >= gy1)
        return;
    // The target columns [lo, hi) of row y that the picture's ink can
    // reach, each pixel mixing in `reach` more to its left and above.
    const bool inkKnown = group.ink_.size() == size_t(group.height_);
    auto inkColumns = [&](int y, int first, int reach, int& lo, int& hi) {
        lo = first, hi = gx1;
        if (!inkKnown)
            return lo < hi;
        int a = group.width_, b = 0;
        for (int r = std::max(y - sy - reach, 0); r <= y - sy; ++r)
            a = std::min(a, group.ink_[size_t(r)].first),
            b = std::max(b, group.ink_[size_t(r)].last);
        lo = std::max(lo, sx + a), hi = std::min(hi, sx + b + reach);
        return lo < hi;
    };
    // Row y's columns [lo, hi) put down by `put`, less those hidden.
    auto visible = [&](int y, int lo, int hi, auto put) {
        const size_t at = size_t(y - hiddenTop);
        if (y >= hiddenTop && at < hidden.size() && hidden[at].first < hidden[at].last) {
            const Columns& h = hidden[at];
            if (lo < std::min(hi, h.first))
                put(lo, std::min(hi, h.first));
            lo = std::max(lo, h.last);
        }
        if (lo < hi)
            put(lo, hi);
    };
    int lo, hi;
    if (!fx && !fy) {
        for (int y = gy0; y < gy1; ++y)
            if (inkColumns(y, gx0, 0, lo, hi))
                visible(y, lo, hi, [&](int a, int b) {
                    over(rgba_.data() + (size_t(y - y_) * width_ + (a - x_)) * 4,
                         group.rgba_.data() + (size_t(y - sy) * group.width_ + (a - sx)) * 4,
                         size_t(b - a), o);
                });
        return;
    }
    // The picture's outermost pixels are clear, so moved by less than a
    // pixel it stays inside its own box, and its first row and column
    // come out clear: each pixel mixes in its left and upper neighbours.
    const unsigned gx = 256 - unsigned(fx), gy = 256 - unsigned(fy);
    unsigned w[4];
    w[1] = (unsigned(fx) * gy + 128) >> 8;
    w[2] = (gx * unsigned(fy) + 128) >> 8;
    w[3] = (unsigned(fx) * unsigned(fy) + 128) >> 8;
    w[0] = 256 - w[1] - w[2] - w[3];
    const int c0 = std::max(gx0, sx + 1), r0 = std::max(gy0, sy + 1);
    if (c0 >= gx1)
        return;
    const size_t stride = size_t(group.width_) * 4;
    for (int y = r0; y < gy1; ++y) {
        if (!inkColumns(y, c0, 1, lo, hi))
            continue;
        visible(y, lo, hi, [&](int a, int b) {
            const uint8_t* row = group.rgba_.data() + size_t(y - sy) * stride + size_t(a - sx) * 4;
            movedOver(rgba_.data() + (size_t(y - y_) * width_ + (a - x_)) * 4, row, row - stride,
                      size_t(b - a), w, o);
        });
    }
}

void Raster::findInk() {
    opaque_.clear();
    ink_.assign(size_t(height_), InkRow{width_, 0});
    for (int y = 0; y < height_; ++y) {
        const uint8_t* row = rgba_.data() + size_t(y) * width_ * 4;
        auto clear = [row](int x) {
            uint32_t pixel;
            std::memcpy(&pixel, row + size_t(x) * 4, 4);
            return pixel == 0;
        };
        int first = 0, last = width_;
        while (first < last && clear(first))
            ++first;
        while (last > first && clear(last - 1))
            --last;
        if (first < last)
            ink_[size_t(y)] = {first, last};
    }
}

const std::vector<Raster::InkRow>* Raster::opaqueRuns() const {
    if (ink_.size() != size_t(height_))
        return nullptr;
    if (opaque_.empty()) {
        opaque_.assign(size_t(height_), InkRow{0, 0});
        for (int y = 0; y < height_; ++y) {
            const uint8_t* alpha = rgba_.data() + size_t(y) * width_ * 4 + 3;
            InkRow& longest = opaque_[size_t(y)];
            for (int x = 0; x < width_;) {
                if (alpha[size_t(x) * 4] != 255) {
                    ++x;
                    continue;
                }
                int end = x + 1;
                while (end < width_ && alpha[size_t(end) * 4] == 255)
                    ++end;
                if (end - x > longest.last - longest.first)
                    longest = {x, end};
                x = end;
            }
        }
    }
    return &opaque_;
}

bool Raster::opaqueOver(int x0, int y0, int x1, int y1, int dx, int dy) const {
    const auto* runs = opaqueRuns();
    if (!runs || x0 >= x1 || y0 >= y1)
        return false;
    // The picture's own columns and rows.
    x0 -= x_ + dx, x1 -= x_ + dx, y0 -= y_ + dy, y1 -= y_ + dy;
    if (x0 < 0 || y0 < 0 || x1 > width_ || y1 > height_)
        return false;
    for (int y = y0; y < y1; ++y)
        if ((*runs)[size_t(y)].first > x0 || (*runs)[size_t(y)].last < x1)
            return false;
    return true;
}

Raster::Columns Raster::opaqueColumns(int y, int dx, int dy, int fx, int fy) const {
    const auto* runs = opaqueRuns();
    const int sx = x_ + dx, r = y - y_ - dy;
    if (!runs || r < 0 || r >= height_)
        return {};
    if (!fx && !fy)
        return {sx + (*runs)[size_t(r)].first, sx + (*runs)[size_t(r)].last};
    // Moved by a fraction, a pixel mixes the picture's pixel there, the one
    // left of it and the two above: opaque where all four are.
    if (r == 0)
        return {};
    const int first = std::max((*runs)[size_t(r)].first, (*runs)[size_t(r) - 1].first) + 1;
    const int last = std::min((*runs)[size_t(r)].last, (*runs)[size_t(r) - 1].last);
    return first < last ? Columns{sx + first, sx + last} : Columns{};
}

void Raster::compositeScaled(const Raster& picture, float opacity, double scale, double tx,
                             double ty) {
    ink_.clear();
    const unsigned o = unsigned(std::lround(std::clamp(opacity, 0.0f, 1.0f) * 255));
    const int pw = picture.width_, ph = picture.height_;
    if (o == 0 || pw < 2 || ph < 2 || !(scale > 0) || !std::isfinite(scale) || !std::isfinite(tx) ||
        !std::isfinite(ty))
        return;
    // The target pixels the picture can reach.
    const double left = picture.x_ * scale + tx, top = picture.y_ * scale + ty;
    const int x0 = clampedInt(std::floor(left), x_, x_ + width_);
    const int x1 = clampedInt(std::ceil(left + pw * scale), x_, x_ + width_);
    const int y0 = clampedInt(std::floor(top), y_, y_ + height_);
    const int y1 = clampedInt(std::ceil(top + ph * scale), y_, y_ + height_);
    if (x0 >= x1 || y0 >= y1)
        return;
    // A target centre (x + 0.5) samples the picture at (x + 0.5 - left) /
    // scale - 0.5 in its pixels, walked across a row in 1/65536ths, the
    // same for every row. The picture's outermost pixels are clear, so only
    // samples between two of its pixels inside that border can show: the
    // others are left as they are.
    const double inverse = 1 / scale;
    const int64_t step = std::llround(inverse * 65536);
    const int64_t firstX = std::llround(((x0 + 0.5 - left) * inverse - 0.5) * 65536);
    const size_t n = size_t(x1 - x0);
    // For each column from the first that samples inside, the picture's
    // pixel left of its sample and the share (of 256) of the one right of it.
    static thread_local std::vector<int32_t> index;
    static thread_local std::vector<uint16_t> across;
    static thread_local std::vector<uint32_t> mixed;
    index.clear(), across.clear();
    size_t k0 = 0;
    for (int64_t sx = firstX; k0 < n && sx < 0; sx += step)
        ++k0;
    for (int64_t sx = firstX + int64_t(k0) * step; k0 + index.size() < n; sx += step) {
        const int64_t i = sx >> 16;
        if (i > pw - 2)
            break;
        index.push_back(int32_t(i));
        across.push_back(uint16_t(((sx & 0xffff) + 128) >> 8));
    }
    if (index.empty())
        return;
    mixed.resize(index.size());
    const bool inkKnown = picture.ink_.size() == size_t(ph);
    for (int y = y0; y < y1; ++y) {
        const double sy = (y + 0.5 - top) * inverse - 0.5;
        const int j = int(std::floor(sy));
        if (j < 0 || j > ph - 2)
            continue;
        // The samples that mix in some of the two rows' ink: pixel i and the
        // one right of it.
        size_t first = 0, last = index.size();
        if (inkKnown) {
            const InkRow &a = picture.ink_[size_t(j)], &b = picture.ink_[size_t(j) + 1];
            const int from = std::min(a.first, b.first) - 1, to = std::max(a.last, b.last) - 1;
            if (from > to)
                continue;
            first = size_t(std::lower_bound(index.begin(), index.end(), from) - index.begin());
            last = size_t(std::upper_bound(index.begin(), index.end(), to) - index.begin());
            if (first >= last)
                continue;
        }
        const unsigned down = unsigned(std::lround((sy - j) * 256));
        const uint8_t* upper = &picture.rgba_[size_t(j) * pw * 4];
        auto* out = reinterpret_cast<uint8_t*>(mixed.data() + first);
        resampled(out, upper, upper + size_t(pw) * 4, index.data() + first, across.data() + first,
                  last - first, down);
        over(&rgba_[(size_t(y - y_) * width_ + size_t(x0 - x_) + k0 + first) * 4], out,
             last - first, o);
    }
}

bool Raster::useWiderVectors(bool use) {
#if defined(TK_RASTER_AVX2)
    const bool has = __builtin_cpu_supports("avx2");
    widerVectors = use && has;
    return has;
#else
    (void)use;
    return false;
#endif
}

void Raster::setTintedBitmap(const Bitmap& bitmap, float r, float g, float b) {
    const int w = bitmap.width, h = bitmap.height;
    resize(-1, -1, w + 2, h + 2);
    if (w <= 0 || h <= 0)
        return;
    const unsigned tint[3] = {toByte(r), toByte(g), toByte(b)};
    auto tinted = [&tint](uint8_t* out, const uint8_t* p) {
        for (int c = 0; c < 3; ++c)
            out[c] = uint8_t(div255(div255(tint[c] * p[c]) * p[3]));
        out[3] = p[3];
    };
    for (int y = -1; y <= h; ++y) {
        const uint8_t* in = &bitmap.rgba[size_t(std::clamp(y, 0, h - 1)) * size_t(w) * 4];
        uint8_t* out = &rgba_[size_t(y + 1) * size_t(width_) * 4];
        tinted(out, in);
        for (int x = 0; x < w; ++x)
            tinted(out + size_t(x + 1) * 4, in + size_t(x) * 4);
        tinted(out + size_t(w + 1) * 4, in + size_t(w - 1) * 4);
    }
}

}  // namespace tk::render
