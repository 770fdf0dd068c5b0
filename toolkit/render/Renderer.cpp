/*
 * Draws a list of batches into a CPU raster where there is one, and otherwise through an SDL
 * renderer. Both paths first measure the groups, then walk the batches with a stack of levels,
 * where a faded group that has no picture of its own is drawn on a target picked by its depth and
 * laid over its parent when it ends. Kept runs are drawn from pictures held by the backing stores
 * where these have one, and from triangles otherwise. On the CPU a clear is only noted until
 * something is drawn or read, so that a picture covering the whole output can make it needless.
 * The stores' frame is ended after the last batch, and textures of released bitmaps are dropped
 * after that.
 */
#include "toolkit/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/render/PngEncoder.h"
#include "toolkit/render/Raster.h"

namespace tk::render {

namespace {

// Clamps first, then rounds to the nearest step: 0.5 gives 127.5 and so 128, and 1.2 gives 255
// where an unclamped value would not fit a byte.
Uint8 channel(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

// Groups and layer pictures hold premultiplied colour.
SDL_BlendMode premultipliedBlend() {
    // The source factor is one because the colour already carries its alpha; SDL's ordinary blend
    // would multiply it in again and darken soft edges. Not every SDL renderer takes a custom
    // mode, so the callers check what setting it returns.
    return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                      SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                      SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

// The convex outline, in the picture's pixels, around what is not clear in
// it: its box with the corners cut at 45 degrees, widened by a pixel for
// the neighbours linear sampling reads. A disc's picture drawn through it
// costs the GPU a sixth fewer pixels than through its box.
std::vector<SDL_FPoint> coveredOutline(const Raster& picture) {
    const int w = picture.width(), h = picture.height();
    // The box starts inside out, so the first pixel found sets every side, and x1 still being -1
    // afterwards means that none was found.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    // Over the picture x + y runs from 0 to w + h - 2 and x - y from 1 - h to w - 1, so these
    // starts lie just outside and any pixel replaces them.
    int sum0 = w + h, sum1 = -1, diff0 = w, diff1 = -h;  // of x + y and x - y
    const uint8_t* p = picture.rgba().data();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x, p += 4) {
            // Alpha alone decides: in premultiplied colour a pixel with no alpha adds nothing when
            // drawn.
            if (!p[3])
                continue;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            sum0 = std::min(sum0, x + y), sum1 = std::max(sum1, x + y);
            diff0 = std::min(diff0, x - y), diff1 = std::max(diff1, x - y);
        }
    // An empty outline makes drawPictureTexture() draw nothing, yet the picture still counts as
    // drawn, so its triangles are not tried instead.
    if (x1 < 0)
        return {};
    // Pixel (x, y) covers [x, x + 1] × [y, y + 1]; one more all round.
    std::vector<SDL_FPoint> outline{{float(std::max(x0 - 1, 0)), float(std::max(y0 - 1, 0))},
                                    {float(std::min(x1 + 2, w)), float(std::max(y0 - 1, 0))},
                                    {float(std::min(x1 + 2, w)), float(std::min(y1 + 2, h))},
                                    {float(std::max(x0 - 1, 0)), float(std::min(y1 + 2, h))}};
    // Cut by the four diagonals, each where a + b·x + c·y >= 0 holds inside.
    const float cuts[4][3] = {{float(-sum0 + 2), 1, 1},
                              {float(sum1 + 4), -1, -1},
                              {float(-diff0 + 3), 1, -1},
                              {float(diff1 + 3), -1, 1}};
    // Each pass clips the polygon to one side of a diagonal. The constants come from pixel corners
    // moved out by one pixel along both axes: with a smallest x + y of 20 the line is x + y = 18,
    // and with a largest of 50 the far corner sums to 52 and the line is x + y = 54. For x - y the
    // corner adds one instead of two, hence the 3.
    for (const auto& cut : cuts) {
        auto side = [&](SDL_FPoint q) { return cut[0] + cut[1] * q.x + cut[2] * q.y; };
        std::vector<SDL_FPoint> kept;
        for (size_t i = 0; i < outline.size(); ++i) {
            // The index wraps round, so the edge from the last corner back to the first is clipped
            // too.
            const SDL_FPoint a = outline[i], b = outline[(i + 1) % outline.size()];
            const float sa = side(a), sb = side(b);
            if (sa >= 0)
                kept.push_back(a);
            // The edge crosses the line, so the crossing point joins the polygon. One end is at or
            // above zero and the other below, so sa - sb cannot be zero; sa = 3 and sb = -1 give t
            // = 0.75, three quarters of the way to b.
            if ((sa >= 0) != (sb >= 0)) {
                const float t = sa / (sa - sb);
                kept.push_back({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)});
            }
        }
        // Cutting a convex polygon removes at least one corner when it adds two, so a cut gains
        // one at most: the box's four corners become eight at most, which is the room
        // drawPictureTexture() has.
        outline = std::move(kept);
    }
    return outline;
}

}  // namespace

// A layer picture's texture, destroyed with the picture.
struct Renderer::PictureTexture {
    SDL_Texture* texture = nullptr;  // null when it could not be made
    // The value of textureGeneration_ when this was made. A different value later means the
    // renderer was reset in between, and pictureTexture() then makes a new one.
    uint64_t generation = 0;
    std::vector<SDL_FPoint> outline;  // drawn through this
    PictureTexture(SDL_Texture* texture, uint64_t generation)
        : texture(texture), generation(generation) {}
    // Runs when the last shared pointer lets go. The holder keeps it as a shared_ptr<void>, which
    // still calls this destructor because it was made as a PictureTexture.
    ~PictureTexture() {
        if (texture)
            SDL_DestroyTexture(texture);
    }
    // A copy would destroy the same SDL texture a second time.
    PictureTexture(const PictureTexture&) = delete;
    PictureTexture& operator=(const PictureTexture&) = delete;
};

// A null renderer is how makeSoftware() starts; the raster is put in afterwards. With neither of
// them the size is 0 by 0 and draw() puts nothing anywhere.
Renderer::Renderer(SDL_Renderer* renderer)
    : renderer_(renderer), stores_(BackingStores::kDefaultBudget, renderer != nullptr) {
    if (renderer_)
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

// Sizes below one become one, so the raster has at least one pixel. It starts out transparent.
std::unique_ptr<Renderer> Renderer::makeSoftware(int pixelWidth, int pixelHeight) {
    auto out = std::make_unique<Renderer>(nullptr);
    out->raster_ = std::make_unique<Raster>();
    out->raster_->reset(0, 0, std::max(pixelWidth, 1), std::max(pixelHeight, 1));
    return out;
}

// Has to run while the SDL renderer still exists, because SDL frees a renderer's textures along
// with it. The SDL renderer itself is not destroyed here.
Renderer::~Renderer() {
    for (auto& [id, cached] : textures_)
        if (cached.texture)
            SDL_DestroyTexture(cached.texture);
    for (auto& target : groupTargets_)
        if (target.texture)
            SDL_DestroyTexture(target.texture);
}

// The raster's width comes first; SDL is asked for its output size in pixels, which can differ
// from the window's size in points. Without either the answer is 0.
int Renderer::width() const {
    if (raster_)
        return raster_->width();
    int w = 0, h = 0;
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::height() const {
    if (raster_)
        return raster_->height();
    int w = 0, h = 0;
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

// Moves or resizes the part of the picture that the CPU draws; with SDL it does nothing. An
// unchanged area keeps its pixels, while a changed one holds leftovers, so a clear() must come
// before the next drawing that does not cover it all.
void Renderer::setOutputArea(int x, int y, int pixelWidth, int pixelHeight) {
    pixelWidth = std::max(pixelWidth, 1), pixelHeight = std::max(pixelHeight, 1);
    if (raster_ && (raster_->x() != x || raster_->y() != y || raster_->width() != pixelWidth ||
                    raster_->height() != pixelHeight))
        raster_->resize(x, y, pixelWidth, pixelHeight);
}

void Renderer::clear(const Color& c) {
    if (raster_) {
        // Only noted here, so a second clear() before drawing replaces the first at no cost.
        // drawOnCPU() drops it when a layer covers the output, and otherwise carries it out before
        // drawing.
        clearColour_ = {channel(float(c.red())), channel(float(c.green())),
                        channel(float(c.blue())), channel(float(c.alpha()))};
        return;
    }
    if (!renderer_)
        return;
    SDL_SetRenderDrawColor(renderer_, channel(float(c.red())), channel(float(c.green())),
                           channel(float(c.blue())), channel(float(c.alpha())));
    SDL_RenderClear(renderer_);
}

// Carries out a noted clear once. It is const because readPixels() and writePNG() need it too:
// asked for pixels right after clear(), they must show the new colour. A colour is noted only
// where there is a raster, so raster_ is not null past the first check.
void Renderer::clearIfAsked() const {
    if (!clearColour_)
        return;
    const auto [r, g, b, a] = *clearColour_;
    // Forgotten as it is carried out; kept, it would wipe out the drawing at the next
    // readPixels().
    clearColour_.reset();
    raster_->clear(r, g, b, a);
}

// Finds or makes the texture for a bitmap, which must not be null. Pixels are uploaded once for an
// id, so later changes to them under the same id do not reach the texture.
SDL_Texture* Renderer::textureFor(const BitmapRef& bitmap) {
    auto it = textures_.find(bitmap->id);
    // The stored texture may be null, after a failed upload or on the CPU, and is returned as it
    // is.
    if (it != textures_.end())
        return it->second.texture;
    if (raster_) {
        // The CPU samples the bitmap itself; the entry only tracks its life.
        textures_[bitmap->id] = {bitmap, nullptr};
        return nullptr;
    }
    SDL_Texture* texture = SDL_CreateTexture(
        renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bitmap->width, bitmap->height);
    if (texture) {
        // The row length is the width times 4 bytes, so the bitmap's rows must follow each other
        // without padding.
        SDL_UpdateTexture(texture, nullptr, bitmap->rgba.data(), bitmap->width * 4);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    } else {
        log(std::string("Renderer: cannot make a texture: ") + SDL_GetError());
    }
    // A failed upload is remembered too, so it is not retried every frame.
    textures_[bitmap->id] = {bitmap, texture};
    return texture;
}

// An entry does not keep its bitmap alive, so a bitmap released elsewhere shows up here as
// expired. Called after drawing, when no batch still has to use the textures.
void Renderer::dropReleasedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.bitmap.expired()) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            // Erasing gives the next entry, so the iterator moves on only in the other branch;
            // doing both would skip one.
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// A half-open box: x1 and y1 are the first column and row past it. The default one is empty.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x1 <= x0 || y1 <= y0; }
};

// For each BeginGroup: the index of its EndGroup (or the end of the list
// when it was left open) and the pixels its triangles touch, within the
// output.
struct GroupExtent {
    // The walks over the batches set their index to this to skip a group; their own step then
    // passes the EndGroup, or ends the loop when the group was left open.
    size_t end = 0;
    PixelBox box;
};

namespace {

// `output` is the part of the picture being drawn.
std::vector<GroupExtent> groupExtents(const std::vector<Batch>& batches, const PixelBox& output) {
    // One entry for each batch, so a batch's own index finds its extent; entries of batches that
    // do not begin a group keep their defaults.
    std::vector<GroupExtent> out(batches.size());
    struct Open {
        size_t index;
        double x0, y0, x1, y1;
    };
    std::vector<Open> open;
    auto close = [&](size_t end) {
        Open g = open.back();
        open.pop_back();
        PixelBox box;
        // False for a group in which nothing was measured, whose bounds are still inside out; its
        // box stays empty and the group is skipped.
        if (g.x1 > g.x0) {
            // Rounds outward and leaves a further pixel at the far side before clamping to the
            // output: bounds from 10.2 to 20.4 give columns 10 up to, not including, 22.
            box = {clampedInt(std::floor(g.x0), output.x0, output.x1),
                   clampedInt(std::floor(g.y0), output.y0, output.y1),
                   clampedInt(std::ceil(g.x1) + 1, output.x0, output.x1),
                   clampedInt(std::ceil(g.y1) + 1, output.y0, output.y1)};
        }
        out[g.index] = {end, box};
        // The parent takes the unrounded, unclamped bounds, so margins do not add up over nested
        // groups. An empty child's 1e300 and -1e300 change nothing under min and max.
        if (!open.empty()) {
            Open& parent = open.back();
            parent.x0 = std::min(parent.x0, g.x0), parent.y0 = std::min(parent.y0, g.y0);
            parent.x1 = std::max(parent.x1, g.x1), parent.y1 = std::max(parent.y1, g.y1);
        }
    };
    for (size_t i = 0; i < batches.size(); ++i) {
        const Batch& b = batches[i];
        if (b.kind == BatchKind::BeginGroup) {
            open.push_back({i, 1e300, 1e300, -1e300, -1e300});
        } else if (b.kind == BatchKind::EndGroup) {
            // An EndGroup with no group open is passed over, here as in both drawing walks.
            if (!open.empty())
                close(i);
        } else if (!open.empty()) {
            // Drawing outside groups needs no box and is not measured. Inside, it counts for the
            // innermost group and reaches the outer ones as the groups close.
            Open& g = open.back();
            for (const RetainedRun& run : b.runs) {
                Rect r = run.bounds();
                // A single NaN or infinity would spoil the box of this group and of its parents.
                if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || r.isEmpty())
                    continue;
                g.x0 = std::min(g.x0, r.minX()), g.y0 = std::min(g.y0, r.minY());
                g.x1 = std::max(g.x1, r.maxX()), g.y1 = std::max(g.y1, r.maxY());
            }
            // Goes through the indices and not the vertices, so a vertex that no triangle uses
            // does not widen the box; an index out of range is left out.
            for (int index : b.indices) {
                if (index < 0 || size_t(index) >= b.vertices.size())
                    continue;
                const Vertex& v = b.vertices[size_t(index)];
                if (!std::isfinite(v.x) || !std::isfinite(v.y))
                    continue;
                g.x0 = std::min(g.x0, double(v.x)), g.y0 = std::min(g.y0, double(v.y));
                g.x1 = std::max(g.x1, double(v.x)), g.y1 = std::max(g.y1, double(v.y));
            }
        }
    }
    // Closes the innermost first, so its bounds are in its parent before the parent is closed.
    while (!open.empty())
        close(batches.size());
    return out;
}

// Calls each(batch, run, alike) for the runs at the top of `batches` (in
// no group) that move alike, from run `firstRun` of batch `firstBatch` on.
template <class Each>
void forEachTopRuns(const std::vector<Batch>& batches, const std::vector<GroupExtent>& extents,
                    size_t firstBatch, size_t firstRun, Each each) {
    for (size_t i = firstBatch; i < batches.size(); ++i) {
        if (batches[i].kind == BatchKind::BeginGroup) {
            // Jumps to the EndGroup, which the loop's step then passes: what is inside a group is
            // not at the top.
            i = extents[i].end;
            continue;
        }
        if (batches[i].kind != BatchKind::Retained)
            continue;
        const auto& runs = batches[i].runs;
        // firstRun counts only in the first batch; later batches start at their run 0. The loop
        // moves on by what alikeEnd() returns, which must therefore lie beyond r.
        for (size_t r = i == firstBatch ? firstRun : 0; r < runs.size();) {
            const size_t end = BackingStores::alikeEnd(runs, r);
            each(i, r, std::span<const RetainedRun>(runs.data() + r, end - r));
            r = end;
        }
    }
}

// Where the last of the layers at the top of `batches` (in no group) that
// covers the whole `output` with opaque pixels begins, as its batch and
// run: what is drawn before it is never seen. Only a picture drawn unfaded
// at whole pixels can say so.
std::optional<std::pair<size_t, size_t>> coveringLayer(const std::vector<Batch>& batches,
                                                       const std::vector<GroupExtent>& extents,
                                                       const PixelBox& output,
                                                       BackingStores& stores) {
    std::optional<std::pair<size_t, size_t>> found;
    // A cheap test of bounds before the store is asked for a picture: at least one run has to span
    // the whole output.
    auto reaches = [&](const RetainedRun& run) {
        const Rect box = run.bounds();
        return box.minX() <= output.x0 && box.minY() <= output.y0 && box.maxX() >= output.x1 &&
               box.maxY() >= output.y1;
    };
    forEachTopRuns(batches, extents, 0, 0, [&](size_t i, size_t r, auto alike) {
        // A picture only of runs unfaded and only moved.
        if (!std::any_of(alike.begin(), alike.end(), reaches))
            return;
        // A move by a fraction of a pixel mixes neighbouring pixels, so only whole moves are
        // looked at. Each later hit replaces the earlier one, which leaves the last covering
        // layer.
        const auto placed = stores.storeFor(alike);
        if (placed.picture && !placed.fx && !placed.fy &&
            placed.picture->opaqueOver(output.x0, output.y0, output.x1, output.y1, placed.dx,
                                       placed.dy))
            found = std::pair{i, r};
    });
    return found;
}

// The comparisons are strict, so a run that just touches the output is kept: with a right edge at
// 100, a run starting at 100 is still drawn and one starting at 100.5 is not.
bool runOutside(const RetainedRun& run, const PixelBox& output) {
    Rect box = run.bounds();
    return box.maxX() < output.x0 || box.minX() > output.x1 || box.maxY() < output.y0 ||
           box.minY() > output.y1;
}

}  // namespace

// Works out, for each kept picture at the top level, the columns of each row that later such
// pictures make opaque, so drawOnCPU() can leave those pixels out. The pictures noted in tops_ are
// used only when that walk reaches them, so they have to stay valid until then.
void Renderer::findHidden(const std::vector<Batch>& batches,
                          const std::vector<GroupExtent>& extents, const PixelBox& output,
                          size_t firstBatch, size_t firstRun) {
    tops_.clear();
    hidden_.clear();
    forEachTopRuns(batches, extents, firstBatch, firstRun, [&](size_t i, size_t r, auto alike) {
        // Pictures that miss the output are left out, as are runs without a picture; drawOnCPU()
        // handles both in its general path.
        if (!std::all_of(alike.begin(), alike.end(),
                         [&](const RetainedRun& run) { return runOutside(run, output); }))
            if (const auto placed = stores_.storeFor(alike); placed.picture)
                tops_.push_back({i, r, placed});
    });
    // From the last down, each takes what those after it cover, then adds
    // what it covers: of each row, one run of columns, the longest found.
    covered_.assign(size_t(output.y1 - output.y0), {});
    // Goes backwards because only what is drawn later can hide a picture. Testing before the
    // decrement keeps the unsigned counter from wrapping below zero.
    for (size_t k = tops_.size(); k-- > 0;) {
        TopPicture& top = tops_[k];
        const auto& p = top.placed;
        const int y0 = std::max(p.picture->y() + p.dy, output.y0);
        // One row more than the height, since a picture moved down by a fraction also touches the
        // next row: 10 rows from row 5 with half a pixel's move reach row 15.
        const int y1 = std::min(p.picture->y() + p.dy + p.picture->height() + 1, output.y1);
        // The place in hidden_ is kept as an offset, since the vector may still move while it
        // grows. A picture wholly above or below the output gets no rows.
        top.top = y0, top.rows = size_t(std::max(y1 - y0, 0)), top.hidden = hidden_.size();
        for (int y = y0; y < y1; ++y) {
            Raster::Columns& c = covered_[size_t(y - output.y0)];
            // Stored before this picture's own columns are added, or it would hide itself.
            hidden_.push_back(c);
            const Raster::Columns o = p.picture->opaqueColumns(y, p.dx, p.dy, p.fx, p.fy);
            if (o.first >= o.last)
                continue;
            // Runs that overlap or touch are joined: columns 10 to 50 and 50 to 80 become 10 to
            // 80. Two separate runs cannot be held as one, so the longer stays; that only leaves
            // some hidden pixels drawn, which the later picture covers anyway.
            if (o.first <= c.last && c.first <= o.last)
                c = {std::min(c.first, o.first), std::max(c.last, o.last)};
            else if (o.last - o.first > c.last - c.first)
                c = o;
        }
    }
}

// The raster goes first when there is one. Released textures are dropped last, after either path
// is done with them.
void Renderer::draw(const DrawList& list) {
    if (raster_)
        drawOnCPU(list);
    else if (renderer_)
        drawOnSDL(list);
    dropReleasedTextures();
}

// Coordinates are those of the whole picture; the raster may be just a part of it, so its position
// sets the output box that everything is tested against.
void Renderer::drawOnCPU(const DrawList& list) {
    const auto& batches = list.batches();
    const PixelBox output{raster_->x(), raster_->y(), raster_->x() + raster_->width(),
                          raster_->y() + raster_->height()};
    auto extents = groupExtents(batches, output);
    // Has to come before the clear, since a covering layer is what makes the clear needless.
    const auto covering = coveringLayer(batches, extents, output, stores_);
    if (covering)
        clearColour_.reset();  // every pixel is drawn over
    clearIfAsked();
    // Without a covering layer drawing starts at the first run of the first batch. With one, it
    // starts outside any group, so the stack below is right with its single level.
    const auto [firstBatch, firstRun] = covering.value_or(std::pair<size_t, size_t>{0, 0});
    findHidden(batches, extents, output, firstBatch, firstRun);
    // The next entry of tops_ to be drawn. Both walks visit the top runs in the same order, so one
    // counter is enough.
    size_t nextTop = 0;
    struct Level {
        Raster* target;
        float opacity;
        bool own = true;  // false for an opaque group drawn straight into its parent's
    };
    std::vector<Level> stack{{raster_.get(), 1}};
    for (size_t i = firstBatch; i < batches.size(); ++i) {
        const Batch& batch = batches[i];
        if (batch.kind == BatchKind::BeginGroup) {
            const PixelBox& box = extents[i].box;
            if (box.empty()) {
                i = extents[i].end;  // nothing of it lands on the output
                continue;
            }
            // The cheapest way first: the whole group as one picture, then as a layer picture of
            // its batches, then drawn straight into the parent, and only then on a raster of its
            // own.
            if (const auto found = groupPicture(batches, i, extents[i].end);
                found.moved.picture || found.scaled.picture) {
                const auto& [moved, scaled, fade] = found;
                if (moved.picture)
                    stack.back().target->composite(*moved.picture, batch.opacity, moved.dx,
                                                   moved.dy, moved.fx, moved.fy);
                else
                    stack.back().target->compositeScaled(*scaled.picture, batch.opacity * fade,
                                                         scaled.scale, scaled.tx, scaled.ty);
                // Everything inside is in the picture already; the loop's step passes the
                // EndGroup.
                i = extents[i].end;
                continue;
            }
            // The batches strictly between the two ends: a group begun at 4 and ended at 9 gives
            // the four batches 5 to 8.
            const std::span<const Batch> inside(batches.data() + i + 1, extents[i].end - i - 1);
            if (auto placed = stores_.layerPicture(inside); placed.picture) {
                stack.back().target->composite(*placed.picture, batch.opacity, placed.dx, placed.dy,
                                               placed.fx, placed.fy);
                i = extents[i].end;
                continue;
            }
            // Unfaded, a group gives what its parts give drawn where it is.
            if (batch.opacity >= 1) {
                stack.push_back({stack.back().target, 1, false});
                continue;
            }
            // Groups open at the same time have different depths and so different rasters, while
            // groups that follow one another at the same depth reuse one.
            size_t depth = stack.size() - 1;
            if (groupRasters_.size() <= depth)
                groupRasters_.resize(depth + 1);
            Raster& group = groupRasters_[depth];
            // The raster sits at the group's place in the output, so its contents are drawn in
            // unchanged coordinates and composited later without a move.
            group.reset(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            stack.push_back({&group, batch.opacity});
            continue;
        }
        if (batch.kind == BatchKind::EndGroup) {
            if (stack.size() > 1) {
                Level done = stack.back();
                stack.pop_back();
                // A level that shared its parent's raster has nothing to lay over it; compositing
                // it would draw the raster over itself.
                if (done.own)
                    stack.back().target->composite(*done.target, done.opacity);
            }
            continue;
        }
        if (batch.kind == BatchKind::Retained) {
            const auto& runs = batch.runs;
            for (size_t r = i == firstBatch ? firstRun : 0; r < runs.size();) {
                const size_t end = BackingStores::alikeEnd(runs, r);
                const std::span<const RetainedRun> alike(runs.data() + r, end - r);
                // Top runs that findHidden() gave a picture are drawn here, minus their hidden
                // columns. Runs without one match no entry and go on below, leaving the counter
                // where it is.
                if (nextTop < tops_.size() && tops_[nextTop].batch == i &&
                    tops_[nextTop].run == r) {
                    const TopPicture& top = tops_[nextTop++];
                    const auto& p = top.placed;
                    raster_->compositeWithin(
                        output.x0, output.y0, output.x1, output.y1, *p.picture, 1, p.dx, p.dy, p.fx,
                        p.fy, std::span(hidden_).subspan(top.hidden, top.rows), top.top);
                    r = end;
                    continue;
                }
                r = end;
                // Runs wholly outside the part drawn are not written out.
                auto outside = [&](const RetainedRun& run) { return runOutside(run, output); };
                if (std::all_of(alike.begin(), alike.end(), outside))
                    continue;
                // For runs that share one picture. When there is none, each run is tried alone:
                // scaled if it does more than move, then from its own faded picture, and at last
                // as triangles.
                if (auto placed = stores_.storeFor(alike); placed.picture) {
                    stack.back().target->composite(*placed.picture, alike.front().fade, placed.dx,
                                                   placed.dy, placed.fx, placed.fy);
                    continue;
                }
                for (const RetainedRun& run : alike) {
                    if (outside(run))
                        continue;
                    if (!run.motion.moveOnly) {
                        if (const auto scaled = stores_.scaledStoreFor({&run, 1}); scaled.picture) {
                            stack.back().target->compositeScaled(
                                *scaled.picture, run.fade, scaled.scale, scaled.tx, scaled.ty);
                            continue;
                        }
                    }
                    // Faded runs each fade on their own, from a picture each.
                    if (run.fade < 1) {
                        if (auto placed = stores_.fadedStoreFor(run); placed.picture) {
                            stack.back().target->composite(*placed.picture, run.fade, placed.dx,
                                                           placed.dy, placed.fx, placed.fy);
                            continue;
                        }
                    }
                    // Writes this run's vertices into the reused staging buffer. Each run is drawn
                    // at once, so the kept indices fit without an offset.
                    run.emit(staged_);
                    stack.back().target->drawTriangles(staged_, run.triangles->indices, nullptr);
                }
            }
            continue;
        }
        if (batch.indices.empty())
            continue;
        if (batch.texture) {
            if (batch.texture->width <= 0 || batch.texture->height <= 0)
                continue;
            // On the CPU this returns null and is called just to record the bitmap; the pixels are
            // read from the bitmap itself.
            textureFor(batch.texture);
            drawBitmapQuads(batch, *stack.back().target);
            continue;
        }
        stack.back().target->drawTriangles(batch.vertices, batch.indices, nullptr);
    }
    // Groups left open still show.
    while (stack.size() > 1) {
        Level done = stack.back();
        stack.pop_back();
        if (done.own)
            stack.back().target->composite(*done.target, done.opacity);
    }
    // Comes after the last composite, when no picture obtained in this frame is needed any more.
    stores_.endFrame();
}

// A label's lines and their shadows are bitmaps drawn a texel a pixel, in
// quads that only move: each such quad composites the bitmap's picture,
// tinted once, in place of sampling it pixel by pixel every frame. The
// pixels are those the quad's triangles cover, sampled at the same places
// (within a rounding: the picture is premultiplied in bytes and a move by a
// fraction of a pixel in 256ths).
void Renderer::drawBitmapQuads(const Batch& batch, Raster& target) {
    const auto& ix = batch.indices;
    BackingStores::TexelQuad quad;
    size_t i = 0;
    // Takes the indices six at a time, two triangles a quad. A six that is not such a quad, or
    // that the store does not composite, is drawn as triangles in its turn, so the order of
    // drawing stays the same.
    for (; i + 6 <= ix.size(); i += 6)
        if (!BackingStores::texelQuad(batch, i, quad) ||
            !stores_.compositeQuad(target, batch.texture, quad))
            target.drawTriangles(batch.vertices, std::span(ix).subspan(i, 6), batch.texture.get());
    // What is left when the count is no multiple of six: of 15 indices the last 3 are drawn here.
    if (i < ix.size())
        target.drawTriangles(batch.vertices, std::span(ix).subspan(i), batch.texture.get());
}

// Looks for one picture for everything between begin and end. This needs kept runs only; with any
// other kind of batch inside, or with no runs, the result holds no picture and the caller draws
// the parts.
Renderer::GroupPicture Renderer::groupPicture(const std::vector<Batch>& batches, size_t begin,
                                              size_t end) {
    groupRuns_.clear();
    for (size_t b = begin + 1; b < end; ++b) {
        if (batches[b].kind != BatchKind::Retained) {
            groupRuns_.clear();
            return {};
        }
        // Copied together because the stores take one unbroken span, while the runs lie in several
        // batches.
        groupRuns_.insert(groupRuns_.end(), batches[b].runs.begin(), batches[b].runs.end());
    }
    GroupPicture found;
    if (!groupRuns_.empty()) {
        // A moved picture is possible only when all the runs move alike, that is when the stretch
        // starting at the first run reaches the end. Otherwise a scaled picture is tried.
        if (BackingStores::alikeEnd(groupRuns_, 0) == groupRuns_.size())
            found.moved = stores_.storeFor(groupRuns_);
        if (!found.moved.picture)
            found.scaled = stores_.scaledStoreFor(groupRuns_);
        found.fade = groupRuns_.front().fade;
    }
    // Kept, the runs would keep their triangles, and so their picture,
    // after the layer let them go.
    groupRuns_.clear();
    return found;
}

// Gives the render target for a depth, at least as large as asked and often larger, so callers
// must use just the part they need. Null means none could be made.
SDL_Texture* Renderer::groupTarget(size_t depth, int width, int height) {
    if (groupTargets_.size() <= depth)
        groupTargets_.resize(depth + 1);
    GroupTarget& target = groupTargets_[depth];
    if (target.texture && target.width >= width && target.height >= height)
        return target.texture;
    if (target.texture)
        SDL_DestroyTexture(target.texture);
    // Grown in steps so a group that changes size every frame does not
    // make a texture every frame.
    int w = std::max(width, target.width), h = std::max(height, target.height);
    // Rounds up to a multiple of 128: 130 becomes 256 and 128 stays 128. Starting from the old
    // size as well means a target does not shrink in one direction when it grows in the other.
    w = (w + 127) / 128 * 128, h = (h + 127) / 128 * 128;
    target = {
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h), w,
        h};
    if (!target.texture)
        return nullptr;
    if (SDL_SetTextureBlendMode(target.texture, premultipliedBlend()) != 0) {
        SDL_DestroyTexture(target.texture);
        // Forgets the destroyed texture, so that neither the next call nor the destructor touches
        // it.
        target = {};
        return nullptr;
    }
    // A group is copied back one texel to a pixel, so nothing needs smoothing.
    SDL_SetTextureScaleMode(target.texture, SDL_ScaleModeNearest);
    return target.texture;
}

// Returns the picture's texture, uploading it on first use into the slot `uploaded`, which must
// hold nothing but a PictureTexture. Only the generation is compared, so a picture that was drawn
// into again has to come with an emptied slot. Null sends the caller to another way of drawing.
const Renderer::PictureTexture* Renderer::pictureTexture(const Raster& picture,
                                                         std::shared_ptr<void>& uploaded) {
    auto* made = static_cast<PictureTexture*>(uploaded.get());
    if (made && made->generation == textureGeneration_)
        return made->texture ? made : nullptr;
    SDL_Texture* texture =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC,
                          picture.width(), picture.height());
    if (texture && SDL_SetTextureBlendMode(texture, premultipliedBlend()) != 0) {
        // A renderer without custom blending (SDL's own on the CPU) draws
        // the triangles, as it did before pictures.
        log("Renderer: no premultiplied blending; layers are drawn as triangles");
        // Set for the renderer as a whole: drawOnSDL() then stops asking for pictures, so the
        // message is not repeated for each layer.
        pictureTexturesUnsupported_ = true;
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    if (texture) {
        SDL_UpdateTexture(texture, nullptr, picture.rgba().data(), picture.width() * 4);
        // A move by a fraction of a pixel samples between pixels, as the
        // CPU's composite does.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        ++picturesUploaded_;
    } else {
        log(std::string("Renderer: cannot make a layer's texture: ") + SDL_GetError());
    }
    // A failed one is remembered too, so it is not retried every frame.
    auto kept = std::make_shared<PictureTexture>(texture, textureGeneration_);
    // The scan over the pixels is done once an upload, not once a frame.
    if (texture)
        kept->outline = coveredOutline(picture);
    // Taken before the move, which leaves `kept` empty. The pointer stays good as long as the slot
    // holds the object; filling the slot also lets go of a texture from an older generation.
    made = kept.get();
    uploaded = std::move(kept);
    return texture ? made : nullptr;
}

void Renderer::drawPictureTexture(const PictureTexture& made, const Raster& picture, double scale,
                                  double tx, double ty, float fade, float x0, float y0) {
    // Where the picture's corner falls on the current target: scaled about the origin, moved, then
    // made relative to the target. A picture at 10 with scale 2, a move of 5 and a target starting
    // at 20 begins at 5.
    const double x = picture.x() * scale + tx - x0, y = picture.y() * scale + ty - y0;
    const float w = float(picture.width()), h = float(picture.height());
    // Premultiplied: faded in every channel.
    const Uint8 mod = channel(fade);
    // Room for the eight corners an outline has at most, and for the six triangles of three
    // indices that a fan of eight needs.
    std::array<SDL_Vertex, 8> vertices;
    std::array<int, 18> indices;
    const int n = int(std::min(made.outline.size(), vertices.size()));
    for (int k = 0; k < n; ++k) {
        const SDL_FPoint& q = made.outline[size_t(k)];
        // The same outline point gives both the place on the target and, divided by the picture's
        // size, the place in the texture, so the cut corners do not distort the picture.
        vertices[size_t(k)] = {{float(x + q.x * scale), float(y + q.y * scale)},
                               {mod, mod, mod, mod},
                               {q.x / w, q.y / h}};
    }
    // The outline is convex: a fan.
    int count = 0;
    // n corners give n - 2 triangles that share corner 0. With fewer than three there are none,
    // and SDL is not called.
    for (int k = 2; k < n; ++k) {
        indices[size_t(count++)] = 0;
        indices[size_t(count++)] = k - 1;
        indices[size_t(count++)] = k;
    }
    if (count)
        SDL_RenderGeometry(renderer_, made.texture, vertices.data(), n, indices.data(), count);
}

// For when the SDL renderer has lost its textures. Emptying the maps makes bitmaps and group
// targets come anew on next use, and also gives bitmaps whose upload had failed another try.
void Renderer::rendererReset() {
    for (auto& [id, cached] : textures_)
        if (cached.texture)
            SDL_DestroyTexture(cached.texture);
    textures_.clear();
    for (auto& target : groupTargets_)
        if (target.texture)
            SDL_DestroyTexture(target.texture);
    groupTargets_.clear();
    // Pictures' textures go when next drawn, or with their pictures.
    ++textureGeneration_;
}

void Renderer::drawOnSDL(const DrawList& list) {
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    const auto& batches = list.batches();
    auto extents = groupExtents(batches, {0, 0, width(), height()});
    struct Level {
        SDL_Texture* target;  // null for the output, or for a group drawn directly
        PixelBox box;         // where its pixels are on the output
        float opacity;
        float fade;  // for groups drawn directly: the alpha multiplied in
    };
    std::vector<Level> stack{{nullptr, {0, 0, width(), height()}, 1, 1}};
    // The target SDL draws on now, kept so that it is switched only when it changes. It starts as
    // null, so the output must be the target when drawing begins.
    SDL_Texture* current = nullptr;
    auto retarget = [&](SDL_Texture* texture) {
        if (texture != current) {
            SDL_SetRenderTarget(renderer_, texture);
            current = texture;
        }
    };
    // Ends the innermost level: drawing goes back to the parent's target, and a group with a
    // texture is copied onto it.
    auto finish = [&] {
        Level done = stack.back();
        stack.pop_back();
        SDL_Texture* parent = nullptr;
        // Groups drawn directly have no texture of their own, so the search goes outward to the
        // nearest level that has one. Finding none leaves null, the output.
        for (size_t k = stack.size(); k-- > 0;)
            if (stack[k].target) {
                parent = stack[k].target;
                break;
            }
        retarget(parent);
        if (!done.target)
            return;
        // The texture is premultiplied, so fading has to scale the colour as much as the alpha.
        // Alpha alone would leave the colours too bright.
        Uint8 mod = channel(done.opacity);
        SDL_SetTextureColorMod(done.target, mod, mod, mod);
        SDL_SetTextureAlphaMod(done.target, mod);
        const PixelBox& b = done.box;
        const PixelBox& pb = stack.back().box;
        // Just the used corner of the texture, which may be larger than the group. The place on
        // the parent is relative to the parent's own box: a group at 120 in a parent starting at
        // 100 lands at 20.
        SDL_Rect src{0, 0, b.x1 - b.x0, b.y1 - b.y0};
        SDL_Rect dst{b.x0 - pb.x0, b.y0 - pb.y0, src.w, src.h};
        SDL_RenderCopy(renderer_, done.target, &src, &dst);
    };
    // Triangles of kept runs wait here to be drawn together, up to the next
    // picture drawn.
    std::vector<SDL_Vertex> vertices;
    std::vector<int> indices;
    auto drawTriangles = [&] {
        if (!indices.empty())
            SDL_RenderGeometry(renderer_, nullptr, vertices.data(), int(vertices.size()),
                               indices.data(), int(indices.size()));
        // Emptied even when nothing was drawn, so the next runs start counting from zero.
        vertices.clear();
        indices.clear();
    };
    // False where the picture has no texture (or there is no picture).
    auto drawPicture = [&](const Raster* picture, std::shared_ptr<void>* uploaded, double scale,
                           double tx, double ty, float fade, const PixelBox& on) {
        const PictureTexture* made = picture ? pictureTexture(*picture, *uploaded) : nullptr;
        if (!made)
            return false;
        // What waits was listed before the picture and must land under it. The texture is looked
        // up first, so a picture that cannot be drawn does not break up the waiting triangles.
        drawTriangles();
        drawPictureTexture(*made, *picture, scale, tx, ty, fade, float(on.x0), float(on.y0));
        return true;
    };
    // The fraction counts 256ths of a pixel: 3 with an fx of 128 is a move by 3.5.
    auto drawMoved = [&](const BackingStores::Placed& p, float fade, const PixelBox& on) {
        return drawPicture(p.picture, p.uploaded, 1, p.dx + p.fx / 256.0, p.dy + p.fy / 256.0, fade,
                           on);
    };
    auto drawScaled = [&](const BackingStores::Scaled& p, float fade, const PixelBox& on) {
        return drawPicture(p.picture, p.uploaded, p.scale, p.tx, p.ty, fade, on);
    };
    for (size_t i = 0; i < batches.size(); ++i) {
        const Batch& batch = batches[i];
        if (batch.kind == BatchKind::BeginGroup) {
            const PixelBox& box = extents[i].box;
            if (box.empty()) {
                i = extents[i].end;
                continue;
            }
            if (!pictureTexturesUnsupported_) {
                const auto found = groupPicture(batches, i, extents[i].end);
                // The parent's fade is below 1 where groups fade shape by shape, and has to reach
                // pictures as well as triangles.
                const float fade = batch.opacity * stack.back().fade;
                if (drawMoved(found.moved, fade, stack.back().box) ||
                    drawScaled(found.scaled, fade * found.fade, stack.back().box)) {
                    i = extents[i].end;
                    continue;
                }
            }
            // Unfaded, a group gives what its parts give drawn where it is.
            if (batch.opacity >= 1) {
                Level parent = stack.back();
                // Keeps the parent's box, since that is what vertices are measured from, and
                // passes on the parent's fade.
                stack.push_back({nullptr, parent.box, 1, parent.fade});
                continue;
            }
            SDL_Texture* target =
                groupsUnsupported_
                    ? nullptr
                    : groupTarget(stack.size() - 1, box.x1 - box.x0, box.y1 - box.y0);
            if (!target) {
                if (!groupsUnsupported_)
                    log("Renderer: no render targets; groups fade each shape instead");
                // Stays set, so later groups go straight to fading their shapes and the message is
                // logged once.
                groupsUnsupported_ = true;
                Level parent = stack.back();
                // The fades of nested groups multiply: half inside half draws each shape at a
                // quarter. Overlapping shapes then show through one another, which a group with
                // its own texture avoids.
                stack.push_back({nullptr, parent.box, batch.opacity, parent.fade * batch.opacity});
                continue;
            }
            // The target must be switched before the clear, or the clear would wipe out the
            // parent.
            retarget(target);
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
            SDL_RenderClear(renderer_);
            // The fade is 1 here because the opacity is applied once, when finish() copies the
            // texture; using it inside too would fade the group twice.
            stack.push_back({target, box, batch.opacity, 1});
            continue;
        }
        if (batch.kind == BatchKind::EndGroup) {
            if (stack.size() > 1)
                finish();
            continue;
        }
        // Inside a group the vertices are relative to its texture.
        const Level& level = stack.back();
        float ox = float(level.box.x0), oy = float(level.box.y0);
        auto toSDL = [&](const Vertex& p) {
            return SDL_Vertex{
                SDL_FPoint{p.x - ox, p.y - oy},
                SDL_Color{channel(p.r), channel(p.g), channel(p.b), channel(p.a * level.fade)},
                SDL_FPoint{p.u, p.v}};
        };
        if (batch.kind == BatchKind::Retained) {
            // Runs without a picture are written out run by run, each while
            // it is in the cache.
            const auto& runs = batch.runs;
            for (size_t r = 0; r < runs.size();) {
                const size_t end = BackingStores::alikeEnd(runs, r);
                const std::span<const RetainedRun> alike(runs.data() + r, end - r);
                r = end;
                // The same order of attempts as on the CPU: one picture for the whole stretch,
                // then for each run a scaled one, a faded one, and triangles.
                if (!pictureTexturesUnsupported_ &&
                    drawMoved(stores_.storeFor(alike), level.fade, level.box))
                    continue;
                for (const RetainedRun& run : alike) {
                    const float fade = run.fade * level.fade;
                    if (!run.motion.moveOnly && !pictureTexturesUnsupported_ &&
                        drawScaled(stores_.scaledStoreFor({&run, 1}), fade, level.box))
                        continue;
                    // Faded runs each fade on their own, from a picture each.
                    if (run.fade < 1 && !pictureTexturesUnsupported_ &&
                        drawMoved(stores_.fadedStoreFor(run), fade, level.box))
                        continue;
                    // Several runs share one vertex list, so a run's indices are moved up by the
                    // number already waiting: with 40 vertices there, index 3 becomes 43.
                    const size_t first = vertices.size(), firstIndex = indices.size();
                    run.emit(staged_);
                    vertices.resize(first + staged_.size());
                    std::transform(staged_.begin(), staged_.end(), vertices.begin() + first, toSDL);
                    const auto& kept = run.triangles->indices;
                    indices.resize(firstIndex + kept.size());
                    for (size_t k = 0; k < kept.size(); ++k)
                        indices[firstIndex + k] = kept[k] + int(first);
                }
            }
            // Sent before the next batch, which may reuse the vertex list, use a texture, or
            // belong to another target.
            drawTriangles();
            continue;
        }
        if (batch.indices.empty())
            continue;
        SDL_Texture* texture = nullptr;
        if (batch.texture) {
            if (batch.texture->width <= 0 || batch.texture->height <= 0)
                continue;
            texture = textureFor(batch.texture);
            // Without its texture the batch is left out; drawn untextured it would show as plain
            // coloured shapes.
            if (!texture)
                continue;
        }
        vertices.resize(batch.vertices.size());
        for (size_t v = 0; v < batch.vertices.size(); ++v)
            vertices[v] = toSDL(batch.vertices[v]);
        SDL_RenderGeometry(renderer_, texture, vertices.data(), int(vertices.size()),
                           batch.indices.data(), int(batch.indices.size()));
    }
    // Ends groups left open, innermost first. The last one switches back to the output, so a later
    // present() or readPixels() works on that.
    while (stack.size() > 1)
        finish();
    stores_.endFrame();
}

// The CPU path has nothing to show; its pixels are taken with readPixels() or writePNG().
void Renderer::present() {
    if (renderer_)
        SDL_RenderPresent(renderer_);
}

// Returns a copy of the output, never null on the CPU path's account: a failed read on SDL is
// logged and the bitmap returned as it was made. With SDL it has to come before present(), after
// which the contents of the output are undefined.
std::shared_ptr<Bitmap> Renderer::readPixels() const {
    int w = width(), h = height();
    auto bitmap = Bitmap::make(w, h);
    if (raster_) {
        // A clear that no drawing has followed yet would otherwise be missing from the copy.
        clearIfAsked();
        bitmap->rgba = raster_->rgba();
        return bitmap;
    }
    if (!renderer_ || w <= 0 || h <= 0)
        return bitmap;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, bitmap->rgba.data(),
                             w * 4) != 0)
        log(std::string("Renderer: cannot read pixels: ") + SDL_GetError());
    return bitmap;
}

// Tries the program's own encoder first and SDL_image only when that gives no bytes. Returns
// whether the file was written in full, and logs a failure to write.
bool Renderer::writePNG(const std::string& path) const {
    // On the CPU the raster is encoded where it is, not copied first.
    if (raster_)
        clearIfAsked();
    auto bytes = raster_ ? encodePNG(raster_->rgba().data(), raster_->width(), raster_->height())
                         : std::vector<uint8_t>{};
    // Null only when the raster has been encoded already, so the code past the writing below,
    // reached when there are no bytes, can rely on having pixels.
    auto pixels = raster_ && !bytes.empty() ? nullptr : readPixels();
    // An output without any width makes no file.
    if (pixels && pixels->width <= 0)
        return false;
    if (pixels)
        bytes = encodePNG(*pixels);
    if (!bytes.empty()) {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        bool ok = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
        // Buffered bytes may reach the disk only on closing, so a full disk can show up here after
        // every write seemed to succeed.
        if (file && std::fclose(file) != 0)
            ok = false;
        if (!ok)
            log("Renderer: cannot write " + path);
        return ok;
    }
    // The surface borrows the bitmap's memory and does not copy it, so `pixels` has to outlive it.
    // Freeing the surface leaves that memory alone.
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(pixels->rgba.data(), pixels->width, pixels->height, 32,
                                           pixels->width * 4, SDL_PIXELFORMAT_RGBA32);
    bool ok = surface && IMG_SavePNG(surface, path.c_str()) == 0;
    if (!ok)
        log("Renderer: cannot write " + path + ": " + SDL_GetError());
    if (surface)
        SDL_FreeSurface(surface);
    return ok;
}

}  // namespace tk::render
