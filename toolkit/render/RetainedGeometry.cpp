/*
 * Keeps the triangles of a drawing and places them again under later transforms, so that an
 * unchanged drawing need not be tessellated each time. reuse and adoptRecent answer whether kept
 * triangles serve; on false the drawing has to be made anew between beginRetaining and
 * endRetaining, which takes the new triangles back out of the batches and sends them through reuse
 * as a run. A run shares its triangles by pointer and carries only a motion and a fade, applied
 * when it is emitted.
 */
#include "toolkit/render/DrawList.h"

#include <algorithm>
#include <cmath>

#include "toolkit/render/Tessellator.h"

namespace tk::render {

AffineTransform DrawList::pixelTransform() const {
    return transforms_.back().concat(AffineTransform::makeScale(scale_, scale_));
}

double DrawList::divisionScale(double s) const {
    constexpr double kStepsPerOctave = 4;
    // Written as !(s > 0) so that NaN, like zero and negatives, comes back unchanged and never
    // reaches log2.
    if (scaling_ <= 0 || !(s > 0) || !std::isfinite(s))
        return s;
    // A scale on a step is its own step.
    return std::exp2(std::ceil(std::log2(s) * kStepsPerOctave - 1e-9) / kStepsPerOctave);
}

void DrawList::beginScaling() {
    ++scaling_;
}

void DrawList::endScaling() {
    if (scaling_ > 0)
        --scaling_;
}

void RetainedMotion::emit(const Vertex* in, size_t count, float fade, Vertex* out) const {
    const float x = float(tx), y = float(ty);
    if (moveOnly) {
        for (size_t i = 0; i < count; ++i) {
            const Vertex& v = in[i];
            out[i] = {v.x + x, v.y + y, v.r, v.g, v.b, v.a * fade, 0, 0};
        }
        return;
    }
    // The second matrix acts on (u, v), the part of a position that must not grow with the scale.
    // The output's own u and v are zero because that correction is already in its position.
    const float a = float(m00), b = float(m01), c = float(m10), d = float(m11);
    const float e = float(n00), f = float(n01), g = float(n10), h = float(n11);
    for (size_t i = 0; i < count; ++i) {
        const Vertex& v = in[i];
        out[i] = {a * v.x + b * v.y + e * v.u + f * v.v + x,
                  c * v.x + d * v.y + g * v.u + h * v.v + y,
                  v.r,
                  v.g,
                  v.b,
                  v.a * fade,
                  0,
                  0};
    }
}

void RetainedRun::emit(std::vector<Vertex>& out) const {
    out.resize(triangles->vertices.size());
    motion.emit(triangles->vertices.data(), triangles->vertices.size(), fade, out.data());
}

Rect RetainedRun::bounds() const {
    // The fringes, at most two pixels off their outlines, move by the
    // change in scale.
    const KeptTriangles& kept = *triangles;
    const RetainedMotion& m = motion;
    double x0 = std::numeric_limits<double>::infinity(), y0 = x0, x1 = -x0, y1 = -x0;
    // All four corners are needed, since after a turn any of them may be outermost.
    for (double x : {double(kept.minX), double(kept.maxX)}) {
        for (double y : {double(kept.minY), double(kept.maxY)}) {
            double px = m.m00 * x + m.m01 * y + m.tx, py = m.m10 * x + m.m11 * y + m.ty;
            x0 = std::min(x0, px), x1 = std::max(x1, px);
            y0 = std::min(y0, py), y1 = std::max(y1, py);
        }
    }
    const double margin = 2 * std::abs(1 - m.growth) + 0.01;
    return {x0 - margin, y0 - margin, x1 - x0 + 2 * margin, y1 - y0 + 2 * margin};
}

// True means nothing is left to draw, not that kept is valid: a fully faded drawing returns before
// the key is looked at.
bool DrawList::reuse(RetainedGeometry& kept, const RetainedGeometry::Key& key, bool fresh) {
    if (!(alphas_.back() > 0))
        return true;  // nothing shows
    if (!kept.valid || !RetainedGeometry::sameKey(kept.key, key))
        return false;
    const AffineTransform p = pixelTransform();
    const AffineTransform& was = kept.made;
    RetainedMotion m;
    // The whole translation, not the difference from kept.made: kept positions hold none.
    m.tx = p.tx, m.ty = p.ty;
    if (p.a != was.a || p.b != was.b || p.c != was.c || p.d != was.d) {
        // The change from the transform they were made under must be a
        // turn and an even scale: it keeps every outline's shape.
        const double det = was.determinant();
        if (!(std::abs(det) > 0))
            return false;
        const double i00 = was.d / det, i01 = -was.c / det, i10 = -was.b / det, i11 = was.a / det;
        m.m00 = p.a * i00 + p.c * i10, m.m01 = p.a * i01 + p.c * i11;
        m.m10 = p.b * i00 + p.d * i10, m.m11 = p.b * i01 + p.d * i11;
        const double k = std::hypot(m.m00, m.m10);
        constexpr double kSame = 1e-9;
        // Equal diagonal terms and opposite off-diagonal ones mean a turn with one scale. A change
        // of 2 across and 3 down fails, as does a mirror image; a quarter turn at double size (0,
        // -2, 2, 0) passes with k = 2.
        if (!(k > 0) || !std::isfinite(k) || std::abs(m.m00 - m.m11) > kSame * k ||
            std::abs(m.m01 + m.m10) > kSame * k)
            return false;
        if (std::abs(k - 1) > kSame) {
            if (!kept.scalable)
                return false;
            // The shape is kept only while tessellating at the new scale would give the same
            // segment counts and fall on the same side of each threshold: 3 pixels against a limit
            // of 4 is refused at k = 1.5, as 4.5 reaches it.
            for (const auto& d : kept.divisions)
                if (segmentsForRadius(d.points * divisionScale(d.pixelScale * k)) != d.segments)
                    return false;
            for (const auto& t : kept.thresholds)
                if ((t.pixels * k >= t.limit) != t.reached)
                    return false;
        }
        // Cancels the growth of the (u, v) offset: at k = 2, f is -0.5, so an offset of one pixel
        // becomes 2 - 1 = 1 pixel again.
        const double f = (1 - k) / k;
        m.n00 = f * m.m00, m.n01 = f * m.m01, m.n10 = f * m.m10, m.n11 = f * m.m11;
        m.growth = k;
        m.moveOnly = false;
    }
    if (kept.triangles->indices.empty())
        return true;
    RetainedRun run{kept.triangles, m, float(std::clamp(alphas_.back(), 0.0, 1.0)), fresh};
    if (!clips_.empty()) {
        const Clip& clip = clips_.back();
        // A run wholly inside the clip needs no clipping and stays a run. Otherwise its triangles
        // go through the Tessellator, and are not kept as a run this time.
        if (!insideClip(run.bounds(), clip.rect, clip.radius, clip.corners)) {
            Tessellator t(*this);
            t.stage(run);
            t.commit();
            return true;
        }
    }
    if (batches_.empty() || batches_.back().kind != BatchKind::Retained)
        newBatch(BatchKind::Retained);
    batches_.back().runs.push_back(std::move(run));
    return true;
}

bool DrawList::adoptRecent(RetainedGeometry& kept, const RetainedGeometry::Key& key) {
    const AffineTransform p = pixelTransform();
    for (const RetainedGeometry& made : recent_) {
        // The linear part must match exactly and stepped must agree, because divisionScale gives
        // other segment counts inside scaling. Translation is not compared; reuse applies it.
        if (made.valid && RetainedGeometry::sameKey(made.key, key) &&
            made.stepped == (scaling_ > 0) && made.made.a == p.a && made.made.b == p.b &&
            made.made.c == p.c && made.made.d == p.d) {
            kept = made;
            return reuse(kept, key);
        }
    }
    return false;
}

void DrawList::beginRetaining(RetainedGeometry& kept, const RetainedGeometry::Key& key) {
    kept.key = key;
    kept.made = pixelTransform();
    kept.valid = true;
    kept.refused = false;
    kept.scalable = true;
    kept.stepped = scaling_ > 0;
    kept.divisions.clear();
    kept.thresholds.clear();
    // Runs already in batches and copies in recent_ may hold the same triangles, so these are
    // cleared in place only when kept is the sole owner.
    if (!kept.triangles || kept.triangles.use_count() > 1)
        kept.triangles = std::make_shared<KeptTriangles>();
    KeptTriangles& triangles = *kept.triangles;
    triangles.vertices.clear();
    triangles.indices.clear();
    constexpr float kNone = std::numeric_limits<float>::infinity();
    triangles.minX = triangles.minY = kNone;
    triangles.maxX = triangles.maxY = -kNone;
    retaining_ = &kept;
    retainingAlpha_ = std::clamp(alphas_.back(), 0.0, 1.0);
    // Where the batches end now, so that endRetaining can cut back to here.
    retainingFrom_ = {batches_.size(), batches_.empty() ? 0 : batches_.back().vertices.size(),
                      batches_.empty() ? 0 : batches_.back().indices.size()};
}

void DrawList::endRetaining() {
    RetainedGeometry& kept = *retaining_;
    retaining_ = nullptr;
    // A refused or empty drawing leaves the batches just as they were drawn.
    if (!kept.valid || kept.triangles->indices.empty())
        return;
    recent_[nextRecent_] = kept;
    nextRecent_ = (nextRecent_ + 1) % recent_.size();
    // The triangles just drawn go out as the kept ones instead, so that a
    // renderer on the CPU draws this frame from the picture it makes of
    // them for the next ones, and rasterises them once, not twice.
    const BatchesEnd& from = retainingFrom_;
    // With 2 batches before and 5 now, three move to spare_ and the second is then cut to its
    // earlier length, as the drawing may have added to it.
    while (batches_.size() > from.batches) {
        spare_.push_back(std::move(batches_.back()));
        batches_.pop_back();
    }
    if (!batches_.empty()) {
        batches_.back().vertices.resize(from.vertices);
        batches_.back().indices.resize(from.indices);
    }
    reuse(kept, kept.key, true);
}

void DrawList::refuseRetaining() {
    // Kept triangles are clipped and grouped by what is around them when
    // they are drawn, not by what was inside the drawing.
    if (retaining_) {
        // Being invalid makes endRetaining keep the ordinary triangles and later reuse fail;
        // refused stays set until the next beginRetaining.
        retaining_->valid = false;
        retaining_->refused = true;
    }
}

}  // namespace tk::render
