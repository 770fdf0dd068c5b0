#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <vector>

#include "toolkit/render/DrawList.h"
#include "toolkit/render/Raster.h"

namespace tk::render {

// Pictures of kept triangles, as a compositor keeps
// a backing store per layer: runs of kept triangles that are only moved,
// together (a drifting dot, its shadow and ring, a label), are rasterised
// once, over transparency, into one picture, and each frame that picture
// is composited where the runs are now. Whole-pixel moves give the
// triangles' own pixels within a rounding; a move by a fraction of a pixel
// resamples the picture bilinearly, which softens its one-pixel edge ramps
// (by up to a quarter of full coverage, on edge pixels only). A faded run
// fades each of its triangles on its own, so where two overlap (a ring's
// joins) they show through each other, which a faded picture would not:
// its picture serves only when none of them overlaps another. A group's
// runs are faded as one, so their picture serves faded too. The CPU
// composites the pictures itself; a GPU back end uploads each once into a
// texture kept with it and draws that.
//
// A store lives while its triangles do (they are made anew when the
// layer's content, size or scale step changes, and freed with the layer),
// while it is drawn now and then, and while the stores together stay
// within the budget, the least recently used going first.
class BackingStores {
  public:
    static constexpr size_t kDefaultBudget = 128u << 20;
    // A GPU shades few triangles for next to nothing however they are
    // shaded: for one (`forGPU`) a picture only saves writing out many, and
    // only once they are drawn again (a CPU rasterises a picture in place
    // of triangles just made, and composites it).
    explicit BackingStores(size_t budgetBytes = kDefaultBudget, bool forGPU = false)
        : budget_(budgetBytes), forGPU_(forGPU) {}

    // Where the runs from `first` on that share one picture end: those
    // moving alike and faded alike (a layer's shadow, fill and ring).
    static size_t alikeEnd(std::span<const RetainedRun> runs, size_t first);

    // The picture of `runs`, which move alike, and where to composite it;
    // null when they are turned, scaled or faded, or their picture is not
    // worth keeping.
    struct Placed {
        const Raster* picture = nullptr;
        int dx = 0, dy = 0;  // whole pixels
        int fx = 0, fy = 0;  // and 256ths
        // What a GPU back end made of the picture (its texture), kept and
        // freed with it.
        std::shared_ptr<void>* uploaded = nullptr;
    };
    Placed storeFor(std::span<const RetainedRun> runs);
    // `bitmap` tinted by the colour of `tint` (its alpha left to the
    // compositing), premultiplied, edges repeated (Raster::setTintedBitmap),
    // for quads that draw it a texel a pixel; kept while the bitmap lives
    // and is drawn. Null for a picture not worth keeping, and for one to be
    // moved by a fraction of a pixel (`mixed`) unless every pixel of the
    // bitmap is white: only then does mixing neighbours premultiplied give
    // what mixing them straight and tinting the mix does.
    // With `keep` false a picture not kept already is made for this once.
    const Raster* bitmapPicture(const BitmapRef& bitmap, const Vertex& tint, bool mixed,
                                bool keep = true);
    // The picture of one faded run, to be composited with its fade; null
    // where that would not give its triangles faded one by one (two of them
    // overlap), or where storeFor gives none.
    Placed fadedStoreFor(const RetainedRun& run);
    // The picture of `runs` scaled alike, evenly and unturned (a layer
    // growing or shrinking between two steps of its scale, whose triangles
    // stay the same), to be resampled where they are drawn: scaled by
    // `scale` about the origin of their kept positions, then moved by (tx,
    // ty). A faded run only on its own, where its triangles do not overlap.
    struct Scaled {
        const Raster* picture = nullptr;
        double scale = 1, tx = 0, ty = 0;
        std::shared_ptr<void>* uploaded = nullptr;  // as Placed's
    };
    Scaled scaledStoreFor(std::span<const RetainedRun> runs);
    // A quad drawing a bitmap a texel a pixel, unturned and of one colour,
    // as the tessellator makes one of the six indices from `i` on: its
    // corners and its colour; false for anything else.
    struct TexelQuad {
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        Vertex tint{};
    };
    static bool texelQuad(const Batch& batch, size_t i, TexelQuad& quad);
    // Composites the picture of a quad's bitmap (bitmapPicture) within the
    // pixels the quad covers, moved by (ox, oy); false where no picture
    // serves.
    bool compositeQuad(Raster& target, const BitmapRef& bitmap, const TexelQuad& quad,
                       double ox = 0, double oy = 0, bool keep = true);
    // The picture of a whole layer's drawing, `batches` (a group's): its
    // kept runs and the quads of its bitmaps (a dot's shadow and fill, its
    // label's shadow and lines), drawn over transparency as the group
    // would be, while they all move alike. It is made with its last quad
    // on whole pixels, so a label's lines are resampled once, as drawn on
    // their own. Null where anything else is drawn, where nothing is
    // drawn from a bitmap (the runs have pictures of their own), and while
    // the drawing changes from frame to frame. For the CPU only: it has no
    // texture.
    Placed layerPicture(std::span<const Batch> batches);
    // Drops the stores whose triangles are gone or that were not drawn for
    // a while, then the least recently used beyond the budget. Called once
    // a frame.
    void endFrame();

    // At most about this many pixels of new pictures a frame: past the
    // first of the frame, runs whose picture would go over it are drawn
    // from their triangles, as on the frame they first appear, and get
    // their picture at a later frame; a picture over four times as large is
    // not made (its runs are drawn from their triangles). A screen of new
    // layers then does not hold one frame up while all their pictures are
    // made (a platform that draws its frames in slices sets it: a faded
    // layer the size of the window took 90 ms to picture and check). No
    // limit unless set.
    void limitNewPixelsPerFrame(size_t pixels) { newPixelsPerFrame_ = pixels; }

    size_t bytes() const { return bytes_; }
    size_t count() const { return stores_.size() + bitmaps_.size() + layers_.size(); }
    // Of those, the pictures of whole layers (layerPicture).
    size_t layerCount() const { return layers_.size(); }
    // Pictures rasterised since the start, for benchmarks and tests.
    uint64_t rasterised() const { return rasterised_; }

  private:
    // The triangles' addresses, in drawing order.
    using Key = std::vector<const KeptTriangles*>;
    struct Store {
        std::vector<std::weak_ptr<const KeptTriangles>> triangles;
        Raster picture;
        std::shared_ptr<void> uploaded;
        uint64_t lastUsed = 0;
        // Whether two of its triangles overlap, found when first asked.
        bool overlapKnown = false, overlapsItself = false;
        bool gone() const;
    };
    // The picture of `runs`, made if need be; null when it is not worth
    // keeping.
    Store* find(std::span<const RetainedRun> runs);
    Placed place(Store& store, const RetainedMotion& motion);
    // Where a picture moved by (tx, ty) is composited.
    static Placed place(const Raster& picture, std::shared_ptr<void>* uploaded, double tx,
                        double ty);
    // The kept vertices untextured, with their own alpha or `alpha`.
    std::span<const Vertex> unmoved(const KeptTriangles& kept, float alpha = -1);
    // Whether two of the triangles of `store`, one run's, overlap.
    bool overlapsItself(Store& store, const KeptTriangles& kept);

    size_t budget_;
    bool forGPU_;
    size_t bytes_ = 0;
    uint64_t frame_ = 0;
    uint64_t rasterised_ = 0;
    size_t newPixelsPerFrame_ = 0, newPixels_ = 0;
    std::map<Key, Store> stores_;
    struct BitmapStore {
        std::weak_ptr<const Bitmap> bitmap;
        Raster picture;
        bool white = false;
        uint64_t lastUsed = 0;
    };
    // By the bitmap's id and the tint's colour bytes.
    std::map<std::pair<uint64_t, uint32_t>, BitmapStore> bitmaps_;
    // By what is drawn, in order: each run's triangles' address, each
    // quad's bitmap's id.
    using LayerKey = std::vector<uint64_t>;
    struct LayerStore {
        std::vector<std::weak_ptr<const KeptTriangles>> triangles;
        std::vector<std::weak_ptr<const Bitmap>> bitmaps;
        // Where each part is drawn from the last quad's corner, and how
        // (a run's fade, a quad's colour).
        std::vector<float> layout;
        Raster picture;
        uint64_t made = 0, lastUsed = 0;
        bool gone() const;
    };
    std::map<LayerKey, LayerStore> layers_;
    LayerKey layerKey_;
    std::vector<float> layout_;
    std::vector<Vertex> staged_;
    Key key_;  // the one looked up, kept to keep its storage
    Raster overlapCheck_;
    Raster tinted_;  // a bitmap's picture made for once
};

}  // namespace tk::render
