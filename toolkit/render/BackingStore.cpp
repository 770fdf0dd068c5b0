/*
 * Rasterises drawings that recur from frame to frame into pictures and says where to composite
 * them; a null picture tells the caller to draw the triangles itself. Three maps keep the
 * pictures: by triangle addresses, by bitmap and tint, and by the parts of a whole layer. A lookup
 * stamps what it returns with frame_ and makes a missing picture if its size allows. endFrame then
 * advances frame_, drops stale entries and brings bytes_ back within the budget. The members used
 * as scratch are shared between calls, which rules out concurrent use.
 */
#include "toolkit/render/BackingStore.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <vector>

namespace tk::render {

namespace {

// A picture larger than this share of the budget is drawn as triangles.
constexpr size_t kLargestShare = 8;
// Fewer triangles than this of one colour, faded only at their fringes (a
// rectangle, however large), rasterise about as fast as their picture
// composites; shaded ones (a gradient) cost arithmetic on every pixel.
constexpr size_t kFewestTriangles = 16;

bool oneColour(std::span<const RetainedRun> runs) {
    const Vertex* first = nullptr;
    for (const RetainedRun& run : runs)
        for (const Vertex& v : run.triangles->vertices) {
            if (!first)
                first = &v;
            else if (v.r != first->r || v.g != first->g || v.b != first->b)
                return false;
        }
    return true;
}
// A picture not drawn for this many frames goes: a screen left under
// another (the home screen under a game) or a group whose content changed
// draws it no more for long, or never.
constexpr uint64_t kIdleFrames = 120;

}  // namespace

// A turned or scaled run stands alone. With equal fades and translations 5, 5, 7, the group from 0
// ends at 2; `first` must be a valid index.
size_t BackingStores::alikeEnd(std::span<const RetainedRun> runs, size_t first) {
    const RetainedRun& run = runs[first];
    size_t end = first + 1;
    while (end < runs.size() && runs[end].fade == run.fade && run.motion.moveOnly &&
           runs[end].motion.moveOnly && runs[end].motion.tx == run.motion.tx &&
           runs[end].motion.ty == run.motion.ty)
        ++end;
    return end;
}

// Only the first run's fade and motion are looked at, so the caller has to pass runs grouped by
// alikeEnd; one moving otherwise would be drawn at the first one's offset.
BackingStores::Placed BackingStores::storeFor(std::span<const RetainedRun> runs) {
    if (runs.empty() || runs.front().fade < 1 || !runs.front().motion.moveOnly)
        return {};
    Store* store = find(runs);
    return store ? place(*store, runs.front().motion) : Placed{};
}

// The picture is made unfaded, so one store serves the run at every fade. The overlap check
// follows find because it needs the picture's bounds and keeps its answer in the store.
BackingStores::Placed BackingStores::fadedStoreFor(const RetainedRun& run) {
    Store* store = run.motion.moveOnly ? find({&run, 1}) : nullptr;
    if (!store || overlapsItself(*store, *run.triangles))
        return {};
    return place(*store, run.motion);
}

BackingStores::Scaled BackingStores::scaledStoreFor(std::span<const RetainedRun> runs) {
    if (runs.empty())
        return {};
    const RetainedRun& first = runs.front();
    const RetainedMotion& m = first.motion;
    if (m.moveOnly || m.m01 != 0 || m.m10 != 0 || m.m00 != m.m11 || !(m.m00 > 0))
        return {};
    for (const RetainedRun& run : runs) {
        const RetainedMotion& n = run.motion;
        if (run.fade != first.fade || n.moveOnly || n.m00 != m.m00 || n.m11 != m.m11 ||
            n.m01 != 0 || n.m10 != 0 || n.tx != m.tx || n.ty != m.ty)
            return {};
    }
    const bool faded = first.fade < 1;
    // overlapsItself draws a single run's triangles, so it cannot answer for several faded runs.
    if (faded && runs.size() != 1)
        return {};
    // The key is made of addresses alone, so a picture made while the runs were only moved is
    // found again here, whatever the scale.
    Store* store = find(runs);
    if (!store || (faded && overlapsItself(*store, *first.triangles)))
        return {};
    return {&store->picture, m.m00, m.tx, m.ty, &store->uploaded};
}

BackingStores::Store* BackingStores::find(std::span<const RetainedRun> runs) {
    const RetainedMotion& motion = runs.front().motion;
    // Keeps the conversions to int in place within range; the negated form refuses NaN as well.
    if (!(std::abs(motion.tx) < 1e9) || !(std::abs(motion.ty) < 1e9))
        return nullptr;
    size_t triangles = 0;
    key_.clear();
    for (const RetainedRun& run : runs) {
        // Triangles drawn once (a scale's step) are never uploaded.
        if (forGPU_ && run.fresh)
            return nullptr;
        triangles += run.triangles->indices.size() / 3;
        key_.push_back(run.triangles.get());
    }
    // On the CPU a drawing of few triangles still gets a picture when its colours differ: two
    // triangles of a gradient do, two of a flat rectangle do not. For a GPU the count alone
    // decides.
    if (triangles < kFewestTriangles && (forGPU_ || oneColour(runs)))
        return nullptr;
    auto it = stores_.find(key_);
    // An address can come back for new triangles once the old ones are gone.
    if (it != stores_.end() && it->second.gone()) {
        // bytes_ is the sum over the pictures in all three maps, so a picture's size comes off
        // before its entry is erased.
        bytes_ -= it->second.picture.rgba().size();
        stores_.erase(it);
        it = stores_.end();
    }
    if (it == stores_.end()) {
        float minX = runs.front().triangles->minX, minY = runs.front().triangles->minY;
        float maxX = runs.front().triangles->maxX, maxY = runs.front().triangles->maxY;
        for (const RetainedRun& run : runs) {
            minX = std::min(minX, run.triangles->minX), minY = std::min(minY, run.triangles->minY);
            maxX = std::max(maxX, run.triangles->maxX), maxY = std::max(maxY, run.triangles->maxY);
        }
        // A clear pixel all round, which a move by a fraction of a pixel needs.
        const int x0 = int(std::floor(minX)) - 1, y0 = int(std::floor(minY)) - 1;
        // Kept positions from 2.3 to 7.6 give a picture from 1 to 9, 8 pixels wide: floor and ceil
        // make 2 to 8, and the margin adds one on each side.
        const int x1 = int(std::ceil(maxX)) + 1, y1 = int(std::ceil(maxY)) + 1;
        const size_t pixels = size_t(x1 - x0) * size_t(y1 - y0), size = pixels * 4;
        // The default budget of 128 MiB allows 16 MiB here, a picture of 2048 by 2048 pixels. The
        // tests come before try_emplace, so a refusal leaves no empty entry behind.
        if (size > budget_ / kLargestShare)
            return nullptr;
        // With a limit of 1000, the first picture of a frame may have up to 4000 pixels; after one
        // of 600, another of 500 is refused and one of 400 still fits. A limit of 0 switches the
        // test off.
        if (newPixelsPerFrame_ && newPixels_ + pixels > newPixelsPerFrame_ &&
            (newPixels_ > 0 || pixels > 4 * newPixelsPerFrame_))
            return nullptr;
        newPixels_ += pixels;
        it = stores_.try_emplace(key_).first;
        Store& store = it->second;
        store.picture.reset(x0, y0, x1 - x0, y1 - y0);
        for (const RetainedRun& run : runs) {
            // Drawn at the kept positions, without motion or fade, so the picture stays right
            // wherever the runs go next; place adds the translation.
            store.picture.drawTriangles(unmoved(*run.triangles), run.triangles->indices, nullptr);
            store.triangles.push_back(run.triangles);
        }
        store.picture.findInk();
        bytes_ += size;
        ++rasterised_;
    }
    it->second.lastUsed = frame_;
    return &it->second;
}

// The span points into staged_ and holds only until that is next filled. A negative `alpha` keeps
// each vertex's own.
std::span<const Vertex> BackingStores::unmoved(const KeptTriangles& kept, float alpha) {
    staged_.resize(kept.vertices.size());
    for (size_t i = 0; i < staged_.size(); ++i) {
        const Vertex& v = kept.vertices[i];
        staged_[i] = {v.x, v.y, v.r, v.g, v.b, alpha < 0 ? v.a : alpha, 0, 0};
    }
    return staged_;
}

// The answer can be kept because a store's key fixes its triangles; `kept` has to be the one run
// the store was made from.
bool BackingStores::overlapsItself(Store& store, const KeptTriangles& kept) {
    if (store.overlapKnown)
        return store.overlapsItself;
    store.overlapKnown = true;
    // The check rasterises as many pixels as the picture has, so it uses up the frame's allowance
    // too and can put off pictures asked for after it.
    newPixels_ += size_t(store.picture.width()) * size_t(store.picture.height());
    // Drawn at half alpha over transparency, a pixel one triangle covers
    // comes out at 128 and one two cover at 191: whether any pixel centre
    // lies in two triangles, fringes included.
    const Raster& picture = store.picture;
    Raster& counted = overlapCheck_;
    counted.reset(picture.x(), picture.y(), picture.width(), picture.height());
    // The even 0.5 replaces the vertices' own alpha, as a fringe near 0 would hide an overlap.
    counted.drawTriangles(unmoved(kept, 0.5f), kept.indices, nullptr);
    const std::vector<uint8_t>& rgba = counted.rgba();
    for (size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] > 128)
            return store.overlapsItself = true;
    return false;
}

BackingStores::Placed BackingStores::place(Store& store, const RetainedMotion& motion) {
    // The triangles are drawn at their kept positions plus the
    // translation, as float vertices are.
    return place(store.picture, &store.uploaded, motion.tx, motion.ty);
}

BackingStores::Placed BackingStores::place(const Raster& picture, std::shared_ptr<void>* uploaded,
                                           double tx, double ty) {
    // floor keeps the fraction from going negative on moves to the left: -3.25 becomes -4 whole
    // pixels and 192 of 256.
    const double fx = std::floor(tx), fy = std::floor(ty);
    Placed placed{&picture, int(fx), int(fy), int(std::lround((tx - fx) * 256)),
                  int(std::lround((ty - fy) * 256))};
    placed.uploaded = uploaded;
    // Rounding can reach a whole pixel: 5.999 leaves 0.999 * 256 = 255.7, rounded to 256, which is
    // carried over as dx 6 and fx 0. fx so stays within 0 to 255.
    if (placed.fx == 256)
        placed.fx = 0, ++placed.dx;
    if (placed.fy == 256)
        placed.fy = 0, ++placed.dy;
    return placed;
}

// A picture already kept is returned whatever `keep` says. One made for once lies in tinted_ and
// holds only until the next such call overwrites it.
const Raster* BackingStores::bitmapPicture(const BitmapRef& bitmap, const Vertex& tint, bool mixed,
                                           bool keep) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    // Tints are told apart by their bytes: (1, 0.5, 0) packs to 0xFF8000, as 127.5 rounds to 128.
    // The picture is tinted from these bytes, not from the floats, so tints sharing a key get the
    // same picture.
    const uint32_t colour = byte(tint.r) << 16 | byte(tint.g) << 8 | byte(tint.b);
    const std::pair<uint64_t, uint32_t> key{bitmap->id, colour};
    auto it = bitmaps_.find(key);
    if (it == bitmaps_.end()) {
        if (!keep) {
            bool white = true;
            // Only a fractional move needs a white bitmap, so the scan is skipped otherwise. The
            // AND of the three bytes is 255 only when each is: 255 & 255 & 254 gives 254.
            for (size_t i = 0; mixed && i + 3 < bitmap->rgba.size() && white; i += 4)
                white = (bitmap->rgba[i] & bitmap->rgba[i + 1] & bitmap->rgba[i + 2]) == 255;
            if (!white || bitmap->width <= 0 || bitmap->height <= 0 ||
                bitmap->rgba.size() < size_t(bitmap->width) * size_t(bitmap->height) * 4)
                return nullptr;
            tinted_.setTintedBitmap(*bitmap, float(colour >> 16) / 255,
                                    float(colour >> 8 & 255) / 255, float(colour & 255) / 255);
            return &tinted_;
        }
        const size_t size = size_t(bitmap->width + 2) * size_t(bitmap->height + 2) * 4;
        if (size > budget_ / kLargestShare || bitmap->width <= 0 || bitmap->height <= 0 ||
            bitmap->rgba.size() < size_t(bitmap->width) * size_t(bitmap->height) * 4)
            return nullptr;
        // Scanned even when this call is not mixed, since a later frame may ask for the kept
        // picture at a fractional position.
        bool white = true;
        for (size_t i = 0; i + 3 < bitmap->rgba.size() && white; i += 4)
            white = (bitmap->rgba[i] & bitmap->rgba[i + 1] & bitmap->rgba[i + 2]) == 255;
        if (mixed && !white)
            return nullptr;
        it = bitmaps_.try_emplace(key).first;
        BitmapStore& store = it->second;
        store.bitmap = bitmap;
        store.white = white;
        store.picture.setTintedBitmap(*bitmap, float(colour >> 16) / 255,
                                      float(colour >> 8 & 255) / 255, float(colour & 255) / 255);
        store.picture.findInk();
        bytes_ += store.picture.rgba().size();
        ++rasterised_;
    }
    BitmapStore& store = it->second;
    if (mixed && !store.white)
        return nullptr;
    store.lastUsed = frame_;
    return &store.picture;
}

// The corners run from a, at texture (0, 0), by b (1, 0) and d (1, 1) to e (0, 1). A 20 by 10
// bitmap drawn from (3.5, 7) has b at (23.5, 7), d at (23.5, 17) and e at (3.5, 17).
bool BackingStores::texelQuad(const Batch& batch, size_t i, TexelQuad& quad) {
    const auto& vs = batch.vertices;
    const auto& ix = batch.indices;
    if (!batch.texture || i + 6 > ix.size())
        return false;
    const Bitmap& bitmap = *batch.texture;
    // The two triangles of a quad as the tessellator makes them: a b d, a d e.
    if (ix[i] != ix[i + 3] || ix[i + 2] != ix[i + 4])
        return false;
    for (size_t k = i; k < i + 6; ++k)
        if (ix[k] < 0 || size_t(ix[k]) >= vs.size())
            return false;
    const Vertex &a = vs[size_t(ix[i])], &b = vs[size_t(ix[i + 1])];
    const Vertex &d = vs[size_t(ix[i + 2])], &e = vs[size_t(ix[i + 5])];
    const float w = b.x - a.x, h = e.y - a.y;
    // The sides must be exactly level and upright, while the size may be off by a thousandth,
    // which leaves room for float rounding of the corners.
    if (a.y != b.y || d.y != e.y || a.x != e.x || b.x != d.x || !std::isfinite(w) ||
        !std::isfinite(h) || std::abs(w - float(bitmap.width)) > 1e-3f ||
        std::abs(h - float(bitmap.height)) > 1e-3f || std::abs(a.x) > 1e6f || std::abs(a.y) > 1e6f)
        return false;
    if (a.u != 0 || e.u != 0 || b.u != 1 || d.u != 1 || a.v != 0 || b.v != 0 || d.v != 1 ||
        e.v != 1)
        return false;
    for (const Vertex* p : {&b, &d, &e})
        if (p->r != a.r || p->g != a.g || p->b != a.b || p->a != a.a)
            return false;
    quad = {a.x, a.y, b.x, e.y, a};
    return true;
}

// Splits the position as place does, but ahead of the lookup, because bitmapPicture must know
// whether there is a fraction. On false nothing has been drawn, so the caller can draw the
// triangles instead.
bool BackingStores::compositeQuad(Raster& target, const BitmapRef& bitmap, const TexelQuad& quad,
                                  double ox, double oy, bool keep) {
    const double x = quad.x0 + ox, y = quad.y0 + oy;
    const double x0 = std::floor(x), y0 = std::floor(y);
    int fx = int(std::lround((x - x0) * 256)), fy = int(std::lround((y - y0) * 256));
    int dx = int(x0), dy = int(y0);
    if (fx == 256)
        fx = 0, ++dx;
    if (fy == 256)
        fy = 0, ++dy;
    const Raster* picture = bitmapPicture(bitmap, quad.tint, fx || fy, keep);
    if (!picture)
        return false;
    // The pixels whose centres the quad covers.
    const int cx0 = int(std::ceil(x - 0.5)), cx1 = int(std::ceil(quad.x1 + ox - 0.5));
    const int cy0 = int(std::ceil(y - 0.5)), cy1 = int(std::ceil(quad.y1 + oy - 0.5));
    target.compositeWithin(cx0, cy0, cx1, cy1, *picture, quad.tint.a, dx, dy, fx, fy);
    return true;
}

// Goes over the batches once to check them and find the last quad, again to build the key and
// layout relative to its corner, and a third time to draw when no kept picture fits.
BackingStores::Placed BackingStores::layerPicture(std::span<const Batch> batches) {
    // Where the last quad is: the parts are laid out from its corner.
    TexelQuad quad, last;
    bool quads = false;
    for (const Batch& batch : batches) {
        if (batch.kind == BatchKind::Retained) {
            for (const RetainedRun& run : batch.runs)
                if (!run.motion.moveOnly)
                    return {};
            continue;
        }
        if (batch.kind != BatchKind::Triangles || !batch.texture || batch.indices.size() % 6)
            return {};
        for (size_t i = 0; i < batch.indices.size(); i += 6) {
            if (!texelQuad(batch, i, last))
                return {};
            quads = true;
        }
    }
    if (!quads)
        return {};
    const double rx = last.x0, ry = last.y0;
    if (!(std::abs(rx) < 1e6) || !(std::abs(ry) < 1e6))
        return {};
    // Positions are taken from the last quad's corner, so a common move leaves them alone: a run
    // at 110 with the quad at 100 gives 10, and so does 113.5 with 103.5.
    layerKey_.clear();
    layout_.clear();
    // Its box, from the parts' boxes.
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    auto grow = [&](double ax, double ay, double bx, double by) {
        x0 = std::min(x0, ax), y0 = std::min(y0, ay), x1 = std::max(x1, bx), y1 = std::max(y1, by);
    };
    for (const Batch& batch : batches) {
        for (const RetainedRun& run : batch.runs) {
            const KeptTriangles& kept = *run.triangles;
            const double tx = run.motion.tx - rx, ty = run.motion.ty - ry;
            // The key says which parts are drawn, the layout where and how. Keeping them apart
            // lets a changed layout replace the picture under its key instead of adding another.
            layerKey_.push_back(uint64_t(uintptr_t(&kept)));
            layout_.insert(layout_.end(), {float(tx), float(ty), run.fade});
            grow(kept.minX + tx, kept.minY + ty, kept.maxX + tx, kept.maxY + ty);
        }
        if (batch.kind != BatchKind::Triangles)
            continue;
        for (size_t i = 0; i < batch.indices.size(); i += 6) {
            texelQuad(batch, i, quad);
            layerKey_.push_back(batch.texture->id);
            const Vertex& c = quad.tint;
            layout_.insert(layout_.end(),
                           {float(quad.x0 - rx), float(quad.y0 - ry), float(quad.x1 - rx),
                            float(quad.y1 - ry), c.r, c.g, c.b, c.a});
            grow(quad.x0 - rx, quad.y0 - ry, quad.x1 - rx, quad.y1 - ry);
        }
    }
    auto it = layers_.find(layerKey_);
    if (it != layers_.end() && it->second.gone()) {
        bytes_ -= it->second.picture.rgba().size();
        layers_.erase(it);
        it = layers_.end();
    }
    // Parts drawn from other places than the picture's, by more than the
    // float positions' rounding, ask for another picture.
    auto same = [&](const std::vector<float>& layout) {
        if (layout.size() != layout_.size())
            return false;
        for (size_t k = 0; k < layout.size(); ++k)
            if (!(std::abs(layout[k] - layout_[k]) <= 1e-3f))
                return false;
        return true;
    };
    // For a picture made at frame 10, another layout is refused at frames 10 and 11 and gets its
    // own picture from 12 on; until then the caller draws the parts.
    if (it == layers_.end() || !same(it->second.layout)) {
        // A drawing that changes every frame is not worth its picture.
        if (it != layers_.end() && it->second.made + 1 >= frame_)
            return {};
        // On a remake the old picture's bytes come off here, so the erase for an oversized picture
        // below has nothing left to subtract.
        if (it == layers_.end())
            it = layers_.try_emplace(layerKey_).first;
        else
            bytes_ -= it->second.picture.rgba().size();
        LayerStore& store = it->second;
        // A clear pixel all round, which a move by a fraction of a pixel needs.
        const int px0 = int(std::floor(x0)) - 1, py0 = int(std::floor(y0)) - 1;
        const int px1 = int(std::ceil(x1)) + 1, py1 = int(std::ceil(y1)) + 1;
        const size_t size = size_t(px1 - px0) * size_t(py1 - py0) * 4;
        if (size > budget_ / kLargestShare) {
            layers_.erase(it);
            return {};
        }
        // A remade entry still lists its parts from before, and would list them twice.
        store.triangles.clear();
        store.bitmaps.clear();
        store.picture.reset(px0, py0, px1 - px0, py1 - py0);
        for (const Batch& batch : batches) {
            for (const RetainedRun& run : batch.runs) {
                // Unlike in find, each run's fade is drawn into the picture, as is its place
                // relative to the last quad; a change of either shows in the layout.
                RetainedMotion motion = run.motion;
                motion.tx -= rx, motion.ty -= ry;
                staged_.resize(run.triangles->vertices.size());
                motion.emit(run.triangles->vertices.data(), staged_.size(), run.fade,
                            staged_.data());
                store.picture.drawTriangles(staged_, run.triangles->indices, nullptr);
                store.triangles.push_back(run.triangles);
            }
            if (batch.kind != BatchKind::Triangles)
                continue;
            store.bitmaps.push_back(batch.texture);
            for (size_t i = 0; i < batch.indices.size(); i += 6) {
                texelQuad(batch, i, quad);
                // Its own picture would serve only this one.
                if (compositeQuad(store.picture, batch.texture, quad, -rx, -ry, false))
                    continue;
                // A bitmap that is not all white off whole pixels: sampled
                // as its triangles are.
                staged_.clear();
                for (size_t k = 0; k < 6; ++k) {
                    Vertex v = batch.vertices[size_t(batch.indices[i + k])];
                    v.x = float(v.x - rx), v.y = float(v.y - ry);
                    staged_.push_back(v);
                }
                static constexpr int kQuad[6] = {0, 1, 2, 3, 4, 5};
                store.picture.drawTriangles(staged_, kQuad, batch.texture.get());
            }
        }
        store.picture.findInk();
        store.layout = layout_;
        store.made = frame_;
        bytes_ += size;
        ++rasterised_;
    }
    it->second.lastUsed = frame_;
    // Moves the picture back to the quad's corner: one at (100.25, 40) gives dx 100, fx 64 and dy
    // 40.
    return place(it->second.picture, nullptr, rx, ry);
}

// The pointers are weak, so a picture does not keep its parts alive. One expired part is enough,
// since the picture has all of them drawn in.
bool BackingStores::LayerStore::gone() const {
    for (const auto& each : triangles)
        if (each.expired())
            return true;
    for (const auto& each : bitmaps)
        if (each.expired())
            return true;
    return false;
}

bool BackingStores::Store::gone() const {
    for (const auto& each : triangles)
        if (each.expired())
            return true;
    return false;
}

void BackingStores::endFrame() {
    ++frame_;
    newPixels_ = 0;
    std::erase_if(stores_, [this](const auto& entry) {
        // A store last used at frame 10 stays while frame_ is at most 130 and goes at 131; one
        // whose triangles have expired goes at once.
        if (!entry.second.gone() && entry.second.lastUsed + kIdleFrames >= frame_)
            return false;
        bytes_ -= entry.second.picture.rgba().size();
        return true;
    });
    // A bitmap can outlive its drawing by far (the text rasteriser keeps
    // lines for the next label of the same), and its picture is quickly
    // made again.
    std::erase_if(bitmaps_, [this](const auto& entry) {
        if (!entry.second.bitmap.expired() && entry.second.lastUsed + kIdleFrames >= frame_)
            return false;
        bytes_ -= entry.second.picture.rgba().size();
        return true;
    });
    std::erase_if(layers_, [this](const auto& entry) {
        if (!entry.second.gone() && entry.second.lastUsed + kIdleFrames >= frame_)
            return false;
        bytes_ -= entry.second.picture.rgba().size();
        return true;
    });
    if (bytes_ <= budget_)
        return;
    // Oldest first; of the same age, a store of triangles, then a bitmap's,
    // then a layer's.
    std::vector<std::tuple<uint64_t, int, const void*>> byAge;
    byAge.reserve(stores_.size() + bitmaps_.size() + layers_.size());
    for (const auto& [key, store] : stores_)
        byAge.emplace_back(store.lastUsed, 0, &key);
    for (const auto& [key, store] : bitmaps_)
        byAge.emplace_back(store.lastUsed, 1, &key);
    for (const auto& [key, store] : layers_)
        byAge.emplace_back(store.lastUsed, 2, &key);
    std::sort(byAge.begin(), byAge.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    // The key lies inside the entry it names, so the erase goes by iterator and the key is not
    // read afterwards.
    auto drop = [this](auto& map, const auto* key) {
        auto it = map.find(*key);
        bytes_ -= it->second.picture.rgba().size();
        map.erase(it);
    };
    // With a budget of 100 and pictures of 60, 30 and 40 from the oldest on, dropping the 60
    // leaves 70 and the loop stops. Pictures used in the frame just ended go last.
    for (const auto& [used, kind, key] : byAge) {
        if (bytes_ <= budget_)
            break;
        if (kind == 0)
            drop(stores_, static_cast<const Key*>(key));
        else if (kind == 1)
            drop(bitmaps_, static_cast<const std::pair<uint64_t, uint32_t>*>(key));
        else
            drop(layers_, static_cast<const LayerKey*>(key));
    }
}

}  // namespace tk::render
