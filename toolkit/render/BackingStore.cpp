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

size_t BackingStores::alikeEnd(std::span<const RetainedRun> runs, size_t first) {
    const RetainedRun& run = runs[first];
    size_t end = first + 1;
    while (end < runs.size() && runs[end].fade == run.fade && run.motion.moveOnly &&
           runs[end].motion.moveOnly && runs[end].motion.tx == run.motion.tx &&
           runs[end].motion.ty == run.motion.ty)
        ++end;
    return end;
}

BackingStores::Placed BackingStores::storeFor(std::span<const RetainedRun> runs) {
    if (runs.empty() || runs.front().fade < 1 || !runs.front().motion.moveOnly)
        return {};
    Store* store = find(runs);
    return store ? place(*store, runs.front().motion) : Placed{};
}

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
    if (faded && runs.size() != 1)
        return {};
    Store* store = find(runs);
    if (!store || (faded && overlapsItself(*store, *first.triangles)))
        return {};
    return {&store->picture, m.m00, m.tx, m.ty, &store->uploaded};
}

BackingStores::Store* BackingStores::find(std::span<const RetainedRun> runs) {
    const RetainedMotion& motion = runs.front().motion;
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
    if (triangles < kFewestTriangles && (forGPU_ || oneColour(runs)))
        return nullptr;
    auto it = stores_.find(key_);
    // An address can come back for new triangles once the old ones are gone.
    if (it != stores_.end() && it->second.gone()) {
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
        const int x1 = int(std::ceil(maxX)) + 1, y1 = int(std::ceil(maxY)) + 1;
        const size_t size = size_t(x1 - x0) * size_t(y1 - y0) * 4;
        if (size > budget_ / kLargestShare)
            return nullptr;
        it = stores_.try_emplace(key_).first;
        Store& store = it->second;
        store.picture.reset(x0, y0, x1 - x0, y1 - y0);
        for (const RetainedRun& run : runs) {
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

std::span<const Vertex> BackingStores::unmoved(const KeptTriangles& kept, float alpha) {
    staged_.resize(kept.vertices.size());
    for (size_t i = 0; i < staged_.size(); ++i) {
        const Vertex& v = kept.vertices[i];
        staged_[i] = {v.x, v.y, v.r, v.g, v.b, alpha < 0 ? v.a : alpha, 0, 0};
    }
    return staged_;
}

bool BackingStores::overlapsItself(Store& store, const KeptTriangles& kept) {
    if (store.overlapKnown)
        return store.overlapsItself;
    store.overlapKnown = true;
    // Drawn at half alpha over transparency, a pixel one triangle covers
    // comes out at 128 and one two cover at 191: whether any pixel centre
    // lies in two triangles, fringes included.
    const Raster& picture = store.picture;
    Raster& counted = overlapCheck_;
    counted.reset(picture.x(), picture.y(), picture.width(), picture.height());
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
    const double tx = motion.tx, ty = motion.ty;
    const double fx = std::floor(tx), fy = std::floor(ty);
    Placed placed{&store.picture, int(fx), int(fy), int(std::lround((tx - fx) * 256)),
                  int(std::lround((ty - fy) * 256))};
    placed.uploaded = &store.uploaded;
    if (placed.fx == 256)
        placed.fx = 0, ++placed.dx;
    if (placed.fy == 256)
        placed.fy = 0, ++placed.dy;
    return placed;
}

const Raster* BackingStores::bitmapPicture(const BitmapRef& bitmap, const Vertex& tint,
                                           bool mixed) {
    auto byte = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
    const uint32_t colour = byte(tint.r) << 16 | byte(tint.g) << 8 | byte(tint.b);
    const std::pair<uint64_t, uint32_t> key{bitmap->id, colour};
    auto it = bitmaps_.find(key);
    if (it == bitmaps_.end()) {
        const size_t size = size_t(bitmap->width + 2) * size_t(bitmap->height + 2) * 4;
        if (size > budget_ / kLargestShare || bitmap->width <= 0 || bitmap->height <= 0 ||
            bitmap->rgba.size() < size_t(bitmap->width) * size_t(bitmap->height) * 4)
            return nullptr;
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

bool BackingStores::Store::gone() const {
    for (const auto& each : triangles)
        if (each.expired())
            return true;
    return false;
}

void BackingStores::endFrame() {
    ++frame_;
    std::erase_if(stores_, [this](const auto& entry) {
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
    if (bytes_ <= budget_)
        return;
    // Oldest first; a store of triangles before a bitmap's of the same age.
    std::vector<std::tuple<uint64_t, const Key*, const std::pair<uint64_t, uint32_t>*>> byAge;
    byAge.reserve(stores_.size() + bitmaps_.size());
    for (const auto& [key, store] : stores_)
        byAge.emplace_back(store.lastUsed, &key, nullptr);
    for (const auto& [key, store] : bitmaps_)
        byAge.emplace_back(store.lastUsed, nullptr, &key);
    std::sort(byAge.begin(), byAge.end(),
              [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    for (const auto& [used, key, bitmapKey] : byAge) {
        if (bytes_ <= budget_)
            break;
        if (key) {
            auto it = stores_.find(*key);
            bytes_ -= it->second.picture.rgba().size();
            stores_.erase(it);
        } else {
            auto it = bitmaps_.find(*bitmapKey);
            bytes_ -= it->second.picture.rgba().size();
            bitmaps_.erase(it);
        }
    }
}

}  // namespace tk::render
