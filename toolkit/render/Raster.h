#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "toolkit/render/Bitmap.h"
#include "toolkit/render/DrawList.h"

namespace tk::render {

// RGBA pixels drawn by the CPU the way a GPU draws triangles: every pixel
// takes the value at its centre, vertices keep their sub-pixel positions,
// and a pixel on an edge shared by two triangles belongs to exactly one of
// them. The fringe the tessellator puts on every edge does the
// anti-aliasing, so the output is smooth and the same on every run.
//
// Blending is "source over" with straight-alpha sources; drawn over
// transparent pixels the result is premultiplied, which is what a group
// needs to be composited later.
class Raster {
  public:
    Raster() = default;
    // A raster covering the target pixels [x, x + width) × [y, y + height),
    // transparent.
    void reset(int x, int y, int width, int height);
    // The same, its pixels left as they come, for a caller about to clear
    // them anyway.
    void resize(int x, int y, int width, int height);
    void clear(uint8_t r, uint8_t g, uint8_t b, uint8_t a);

    int x() const { return x_; }
    int y() const { return y_; }
    int width() const { return width_; }
    int height() const { return height_; }
    // Top row first, 4 bytes a pixel.
    const std::vector<uint8_t>& rgba() const { return rgba_; }

    // Vertices are in target pixels; texture coordinates are sampled
    // bilinearly with clamped edges.
    void drawTriangles(std::span<const Vertex> vertices, std::span<const int> indices,
                       const Bitmap* texture);
    // A premultiplied group (or backing store) faded by `opacity` over
    // this raster, moved by (dx + fx / 256, dy + fy / 256) pixels: a move
    // by a fraction of a pixel resamples it bilinearly, and needs a picture
    // whose outermost pixels are clear (a backing store's are).
    void composite(const Raster& group, float opacity, int dx = 0, int dy = 0, int fx = 0,
                   int fy = 0);
    // Columns [first, last) of a row.
    struct Columns {
        int first = 0, last = 0;
    };
    // The same, writing only the target pixels [x0, x1) × [y0, y1), and of
    // each row y that `hidden` has (from `hiddenTop` on) not its columns
    // there: what a picture drawn later covers with opaque pixels.
    void compositeWithin(int x0, int y0, int x1, int y1, const Raster& group, float opacity, int dx,
                         int dy, int fx, int fy, std::span<const Columns> hidden = {},
                         int hiddenTop = 0);
    // The target columns of row y that this picture, composited unfaded and
    // moved as composite() moves it, makes opaque: one run of them, the
    // longest; none unless its ink was found since it was last drawn into.
    Columns opaqueColumns(int y, int dx, int dy, int fx, int fy) const;
    // A premultiplied picture scaled by `scale` about the origin of its
    // coordinates and then moved by (tx, ty), faded by `opacity` over this
    // raster: each pixel samples it bilinearly where its centre falls.
    // Needs a picture whose outermost pixels are clear.
    void compositeScaled(const Raster& picture, float opacity, double scale, double tx, double ty);
    // Becomes `bitmap` tinted by (r, g, b), premultiplied, with its edge
    // pixels repeated once all round: its pixel (0, 0) is the bitmap's
    // first, so composited within the pixels a quad of the bitmap covers
    // it samples as the quad's triangles do, edges clamped.
    void setTintedBitmap(const Bitmap& bitmap, float r, float g, float b);
    // Notes where each row's pixels that are not clear begin and end, so
    // compositing this picture passes over the clear room round its ink (a
    // dot's corners, a label's empty box) without reading it. Drawing into
    // it again forgets them.
    void findInk();
    // Whether every target pixel [x0, x1) × [y0, y1) of this picture moved
    // by (dx, dy) whole pixels is opaque: false unless its ink was found
    // since it was last drawn into.
    bool opaqueOver(int x0, int y0, int x1, int y1, int dx, int dy) const;

    // Compositing uses vectors wider than every x86-64 machine's where this
    // one has them; a test turns them off to compare the two. Returns
    // whether the machine has them to use.
    static bool useWiderVectors(bool use);

  private:
    void triangle(const Vertex& a, const Vertex& b, const Vertex& c, const Bitmap* texture);

    // For each row, its columns [first, last) between the first and the
    // last pixel that is not clear (first = width, last = 0 when it is all
    // clear); empty when not known.
    struct InkRow {
        int first, last;
    };

    int x_ = 0, y_ = 0, width_ = 0, height_ = 0;
    std::vector<uint8_t> rgba_;
    std::vector<InkRow> ink_;
    // For each row, its longest run of opaque pixels; found when first asked
    // after findInk (null before it).
    mutable std::vector<InkRow> opaque_;
    const std::vector<InkRow>* opaqueRuns() const;
};

}  // namespace tk::render
