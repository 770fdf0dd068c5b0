/*
 * Finds which pixels of a window have to be drawn again by comparing each draw list with the one
 * given before it. update() has describe() reduce the new list to pieces, each a hash, a box and
 * perhaps held triangles, and passes those that differ from the last call's to add(), which clips
 * and merges their boxes. The new pieces then become previous_, so a list drawn without passing
 * through update() would leave the next comparison wrong.
 */
#include "platform/sdl/FrameDamage.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "toolkit/foundation/Numeric.h"

namespace tk::platform {

namespace {

// Beyond this many boxes, or this share of the picture, one redraw of the
// whole costs less than the passes.
constexpr size_t kMostRects = 8;
constexpr double kMostShare = 0.6;
// Edges of an inverted box, x0 at 1e30 and x1 at -1e30: the first grow() replaces them, and a
// piece that never grows stays empty.
constexpr float kEmpty = 1e30f;

uint64_t mix(uint64_t h, uint64_t v) {
    h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
    return h * 0xff51afd7ed558ccdull;
}

uint64_t hashBytes(uint64_t h, const void* data, size_t size) {
    const auto* p = static_cast<const unsigned char*>(data);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        uint64_t word;
        std::memcpy(&word, p + i, 8);
        h = mix(h, word);
    }
    // The last 0 to 7 bytes go in padded with zeros, so the size is mixed in too, to tell apart
    // data that differs only in trailing zero bytes.
    uint64_t tail = 0;
    std::memcpy(&tail, p + i, size - i);
    return mix(mix(h, tail), size);
}

uint64_t hashDouble(uint64_t h, double v) {
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return mix(h, bits);
}

// Boxes that merely touch count as overlapping: x 0 to 10 and x 10 to 15 in the same rows become
// one.
bool overlap(const SDL_Rect& a, const SDL_Rect& b) {
    return a.x <= b.x + b.w && b.x <= a.x + a.w && a.y <= b.y + b.h && b.y <= a.y + a.h;
}

SDL_Rect unite(const SDL_Rect& a, const SDL_Rect& b) {
    int x0 = std::min(a.x, b.x), y0 = std::min(a.y, b.y);
    int x1 = std::max(a.x + a.w, b.x + b.w), y1 = std::max(a.y + a.h, b.y + b.h);
    return {x0, y0, x1 - x0, y1 - y0};
}

void grow(float& x0, float& y0, float& x1, float& y1, double px0, double py0, double px1,
          double py1) {
    if (!std::isfinite(px0) || !std::isfinite(py0) || !std::isfinite(px1) || !std::isfinite(py1))
        return;
    x0 = std::min(x0, float(px0)), y0 = std::min(y0, float(py0));
    x1 = std::max(x1, float(px1)), y1 = std::max(y1, float(py1));
}

}  // namespace

void FrameDamage::describe(const render::DrawList& list) {
    using render::BatchKind;
    pieces_.clear();
    // Kept as indices because pieces_ may move its storage as it grows; for the same reason a
    // reference from piece() holds only until the next call.
    std::vector<size_t> groups;  // the open BeginGroups' pieces
    auto piece = [&](uint64_t hash) -> Piece& {
        pieces_.push_back({hash, kEmpty, kEmpty, -kEmpty, -kEmpty, nullptr});
        return pieces_.back();
    };
    // Every open group grows to cover what is drawn inside it, so a change of opacity alone
    // redraws all its content.
    auto widenGroups = [&](const Piece& p) {
        for (size_t g : groups)
            grow(pieces_[g].x0, pieces_[g].y0, pieces_[g].x1, pieces_[g].y1, p.x0, p.y0, p.x1,
                 p.y1);
    };
    for (const render::Batch& batch : list.batches()) {
        switch (batch.kind) {
            case BatchKind::BeginGroup:
                groups.push_back(pieces_.size());
                piece(hashDouble(1, batch.opacity));
                break;
            case BatchKind::EndGroup:
                piece(2);
                if (!groups.empty())
                    groups.pop_back();
                break;
            case BatchKind::Retained:
                for (const render::RetainedRun& run : batch.runs) {
                    const render::RetainedMotion& m = run.motion;
                    // Which triangles are drawn is told by `kept`, compared
                    // beside the hash; the hash covers how they are drawn.
                    uint64_t h = 3;
                    for (double v : {m.m00, m.m01, m.m10, m.m11, m.n00, m.n01, m.n10, m.n11, m.tx,
                                     m.ty, double(run.fade)})
                        h = hashDouble(h, v);
                    Piece& p = piece(h);
                    p.kept = run.triangles;
                    Rect r = run.bounds();
                    grow(p.x0, p.y0, p.x1, p.y1, r.minX(), r.minY(), r.maxX(), r.maxY());
                    widenGroups(p);
                }
                break;
            case BatchKind::Triangles: {
                uint64_t h = mix(4, batch.texture ? batch.texture->id : 0);
                h = hashBytes(h, batch.vertices.data(),
                              batch.vertices.size() * sizeof(render::Vertex));
                h = hashBytes(h, batch.indices.data(), batch.indices.size() * sizeof(int));
                Piece& p = piece(h);
                for (const render::Vertex& v : batch.vertices)
                    grow(p.x0, p.y0, p.x1, p.y1, v.x, v.y, v.x, v.y);
                widenGroups(p);
                break;
            }
        }
    }
}

void FrameDamage::add(const Piece& piece) {
    if (piece.x1 < piece.x0 || piece.y1 < piece.y0)
        return;
    // Every pixel whose centre the piece can reach, within the picture.
    int x0 = clampedInt(std::floor(piece.x0) - 1, 0, width_);
    int y0 = clampedInt(std::floor(piece.y0) - 1, 0, height_);
    int x1 = clampedInt(std::ceil(piece.x1) + 1, 0, width_);
    int y1 = clampedInt(std::ceil(piece.y1) + 1, 0, height_);
    // A piece wholly outside collapses when clamped: in a picture 100 wide, one from x 120 to 130
    // gets both edges at 100.
    if (x1 <= x0 || y1 <= y0)
        return;
    SDL_Rect r{x0, y0, x1 - x0, y1 - y0};
    // Each merge starts the search over, since the grown box may now reach one already passed. The
    // boxes in rects_ therefore never overlap, and update() can add up their areas without
    // counting a pixel twice.
    for (size_t i = 0; i < rects_.size();) {
        if (overlap(rects_[i], r)) {
            r = unite(rects_[i], r);
            rects_.erase(rects_.begin() + long(i));
            i = 0;
        } else {
            ++i;
        }
    }
    rects_.push_back(r);
}

const std::vector<SDL_Rect>& FrameDamage::update(const render::DrawList& list, int width,
                                                 int height) {
    describe(list);
    const bool whole = whole_ || width != width_ || height != height_;
    // Set before any add(), which clips to this size.
    width_ = width, height_ = height, whole_ = false;
    rects_.clear();
    auto same = [](const Piece& a, const Piece& b) { return a.hash == b.hash && a.kept == b.kept; };
    if (!whole && previous_.size() == pieces_.size()) {
        for (size_t i = 0; i < pieces_.size(); ++i) {
            if (same(pieces_[i], previous_[i]))
                continue;
            add(previous_[i]);
            add(pieces_[i]);
        }
    } else if (!whole) {
        // Pieces came or went (a layer fading in, one gone): the lists line
        // up from the start up to the first that differs and from the end
        // back to the last that does; everything between, in either list,
        // changed.
        const size_t most = std::min(pieces_.size(), previous_.size());
        // From A B C to A X B C, first is 1 and last is 2, so only X is added. The bound `most -
        // first` keeps a piece of the shorter list from being matched from both ends.
        size_t first = 0, last = 0;
        while (first < most && same(pieces_[first], previous_[first]))
            ++first;
        while (last < most - first &&
               same(pieces_[pieces_.size() - 1 - last], previous_[previous_.size() - 1 - last]))
            ++last;
        for (size_t i = first; i + last < previous_.size(); ++i)
            add(previous_[i]);
        for (size_t i = first; i + last < pieces_.size(); ++i)
            add(pieces_[i]);
    }
    // Done after a whole redraw too, so the next call has a list to compare with. The older pieces
    // hold their triangles until describe() clears them.
    std::swap(pieces_, previous_);
    double area = 0;
    for (const SDL_Rect& r : rects_)
        area += double(r.w) * r.h;
    // At 1000 x 500, more than 300000 changed pixels redraw everything. An unchanged list gives no
    // boxes at all.
    if (whole || rects_.size() > kMostRects || area > kMostShare * width * height)
        rects_.assign(1, SDL_Rect{0, 0, width, height});
    return rects_;
}

}  // namespace tk::platform
