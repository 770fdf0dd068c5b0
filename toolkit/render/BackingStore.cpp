#include "toolkit/render/BackingStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tk::render {

namespace {

// A picture larger than this share of the budget is drawn as triangles.
constexpr size_t kLargestShare = 8;
// Fewer triangles than this (a rectangle, however large) rasterise about as
// fast as their picture composites.
constexpr size_t kFewestTriangles = 16;

}  // namespace

BackingStores::Placed BackingStores::storeFor(const RetainedRun& run) {
    const KeptTriangles& kept = *run.triangles;
    const double tx = run.motion.tx, ty = run.motion.ty;
    if (!run.motion.moveOnly || run.fade < 1 || kept.indices.size() < kFewestTriangles * 3 ||
        !(std::abs(tx) < 1e9) || !(std::abs(ty) < 1e9))
        return {};
    auto [it, made] = stores_.try_emplace(&kept);
    Store& store = it->second;
    // An address can come back for new triangles once the old ones are gone.
    if (!made && store.triangles.expired()) {
        bytes_ -= store.picture.rgba().size();
        made = true;
    }
    if (made) {
        const int x0 = int(std::floor(kept.minX)) - 1, y0 = int(std::floor(kept.minY)) - 1;
        const int x1 = int(std::ceil(kept.maxX)) + 1, y1 = int(std::ceil(kept.maxY)) + 1;
        const size_t size = size_t(x1 - x0) * size_t(y1 - y0) * 4;
        if (size > budget_ / kLargestShare) {
            stores_.erase(it);
            return {};
        }
        staged_.resize(kept.vertices.size());
        for (size_t i = 0; i < staged_.size(); ++i) {
            const Vertex& v = kept.vertices[i];
            staged_[i] = {v.x, v.y, v.r, v.g, v.b, v.a, 0, 0};
        }
        store.triangles = run.triangles;
        store.picture.reset(x0, y0, x1 - x0, y1 - y0);
        store.picture.drawTriangles(staged_, kept.indices, nullptr);
        bytes_ += size;
        ++rasterised_;
    }
    store.lastUsed = frame_;
    // The triangles are drawn at their kept positions plus the
    // translation, as float vertices are.
    const double fx = std::floor(tx), fy = std::floor(ty);
    Placed placed{&store.picture, int(fx), int(fy), int(std::lround((tx - fx) * 256)),
                  int(std::lround((ty - fy) * 256))};
    if (placed.fx == 256)
        placed.fx = 0, ++placed.dx;
    if (placed.fy == 256)
        placed.fy = 0, ++placed.dy;
    return placed;
}

void BackingStores::endFrame() {
    ++frame_;
    std::erase_if(stores_, [this](const auto& entry) {
        if (!entry.second.triangles.expired())
            return false;
        bytes_ -= entry.second.picture.rgba().size();
        return true;
    });
    if (bytes_ <= budget_)
        return;
    std::vector<std::pair<uint64_t, Key>> byAge;
    byAge.reserve(stores_.size());
    for (const auto& [key, store] : stores_)
        byAge.emplace_back(store.lastUsed, key);
    std::sort(byAge.begin(), byAge.end());
    for (const auto& [used, key] : byAge) {
        if (bytes_ <= budget_)
            break;
        auto it = stores_.find(key);
        bytes_ -= it->second.picture.rgba().size();
        stores_.erase(it);
    }
}

}  // namespace tk::render
