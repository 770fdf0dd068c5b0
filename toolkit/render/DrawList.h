#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/foundation/Geometry.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/render/Path.h"

namespace tk::render {

// Which corners of a rounded rectangle are rounded.
enum Corner : unsigned {
    kTopLeft = 1,
    kTopRight = 2,
    kBottomLeft = 4,
    kBottomRight = 8,
    kAllCorners = 15,
};

struct GradientStop {
    double location;  // 0..1 along the gradient axis
    Color color;
};

// One vertex of the batched triangle list, in pixels.
struct Vertex {
    float x, y;
    float r, g, b, a;  // straight alpha
    float u, v;        // texture coordinates; unused without a texture
};

// Grows without zeroing what it adds: a frame's triangles are written right
// after they are made room for, so zeroing them first would only double
// the memory traffic of the largest copies a frame makes.
template <class T>
struct UninitializedAllocator : std::allocator<T> {
    template <class U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    UninitializedAllocator() = default;
    template <class U>
    UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    template <class U>
    void construct(U* p) noexcept {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using VertexList = std::vector<Vertex, UninitializedAllocator<Vertex>>;
using IndexList = std::vector<int, UninitializedAllocator<int>>;

// Triangles kept from frame to frame (see RetainedGeometry): positions
// relative to the translation they were made at; u and v hold the part of
// each position that stays the same in pixels at any scale (the
// anti-aliasing fringe), which only turns with the shape. Opaque: they are
// faded as they are drawn.
struct KeptTriangles {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    // The box around the positions.
    float minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// How kept triangles move to where they are drawn: each position by m, its
// fringe part also by n (so that fringes stay one pixel wide at any scale),
// then by the translation.
struct RetainedMotion {
    double m00 = 1, m01 = 0, m10 = 0, m11 = 1;
    double n00 = 0, n01 = 0, n10 = 0, n11 = 0;
    double tx = 0, ty = 0;
    double growth = 1;  // the scale of m
    bool moveOnly = true;

    void emit(const Vertex* in, size_t count, float fade, Vertex* out) const;
};

// Kept triangles drawn again where they are now, shared with whoever keeps
// them: drawing them costs no copy until the renderer writes them out.
struct RetainedRun {
    std::shared_ptr<const KeptTriangles> triangles;
    RetainedMotion motion;
    float fade = 1;
    // Made this frame: a GPU draws these as triangles, for next to nothing,
    // and makes a picture of them only once they are drawn again.
    bool fresh = false;

    // The vertices as drawn, in place of `out`'s (their indices are the
    // kept ones).
    void emit(std::vector<Vertex>& out) const;
    // Around where they are drawn.
    Rect bounds() const;
};

enum class BatchKind {
    Triangles,
    // Runs of kept triangles, each with its own motion.
    Retained,
    // The batches up to the matching EndGroup are drawn into a picture of
    // their own, which is then faded by the BeginGroup's opacity as one.
    BeginGroup,
    EndGroup,
};

// A run of triangles that share one texture (none for plain colour), or
// the start or end of a group.
struct Batch {
    BitmapRef texture;
    VertexList vertices;
    IndexList indices;
    BatchKind kind = BatchKind::Triangles;
    float opacity = 1;              // a BeginGroup's, the alpha around it included
    std::vector<RetainedRun> runs;  // a Retained batch's
};

// The triangles of one or more drawing calls, kept from frame to frame by
// whoever draws them (a layer): drawn again from the same description,
// they are only moved, turned and scaled to where the shape is now, as a
// retained-mode compositor does, for as long as that gives what drawing
// afresh would (the same curve divisions, the same one-pixel fringes).
struct RetainedGeometry {
    // What the triangles were made from, as the drawer describes it.
    using Key = std::array<double, 16>;
    Key key{};
    // Keys match bit for bit: a value that is not a number (a mixed slot
    // can be one) still matches itself.
    static bool sameKey(const Key& a, const Key& b) {
        return std::memcmp(a.data(), b.data(), sizeof(Key)) == 0;
    }
    // The pixel transform they were made under.
    AffineTransform made;
    bool valid = false;
    // What cannot be kept (a bitmap, a clip or a group inside the drawing)
    // is drawn afresh each frame, without first trying to keep it.
    bool refused = false;
    // Whether they may be drawn at another scale: not where colours or
    // coverage depend on the size in pixels (a gradient, a hairline).
    bool scalable = true;
    // Whether their curves were divided in the steps of an animated scale.
    bool stepped = false;
    // The decisions the triangles depend on that a new scale could change:
    // each curve's division, chosen for `points` at `pixelScale`...
    struct Division {
        double points, pixelScale;
        int segments;
    };
    std::vector<Division> divisions;
    // ... and each choice of whether a size in pixels reaches a limit.
    struct Threshold {
        double pixels, limit;
        bool reached;
    };
    std::vector<Threshold> thresholds;
    // Shared with the draw lists that draw them again; made anew rather
    // than changed while one still does.
    std::shared_ptr<KeptTriangles> triangles;
};

// Turns shapes into one batched triangle list for a frame. Shapes are given
// in points in the current coordinate space (the transform stack), clipped
// by the clip stack and faded by the alpha stack; they come out in pixels,
// anti-aliased with a one-pixel alpha fringe, with circle segment counts
// chosen from the radius in pixels. Consecutive shapes of the same texture
// share a batch, so drawing order is preserved. One thread at a time: a
// list is filled and drawn by the thread that owns it (the main thread's
// compositor, a benchmark's own).
class DrawList {
  public:
    void clear();
    void setScale(double pixelsPerPoint);
    double scale() const { return scale_; }
    // The part of the output, in pixels, that is shown; shapes reaching far
    // past it are cut to it. None by default.
    void setViewport(const Rect& pixels);

    void pushTransform(const AffineTransform& t);  // concatenated with the current one
    void popTransform();
    const AffineTransform& transform() const;
    // Clips to a rectangle of the current space (its bounding box on the
    // screen), optionally with rounded corners; clips intersect.
    void pushClip(const Rect& r, double cornerRadius = 0, unsigned corners = kAllCorners);
    void popClip();
    void pushAlpha(double alpha);  // multiplied with the current one
    void popAlpha();
    double alpha() const;
    // What is drawn until the matching endGroup is composed as one picture
    // and then faded by `opacity` (times the current alpha), so shapes
    // inside it that overlap do not show through each other. Inside, the
    // alpha starts again from 1. A group left empty costs nothing.
    void beginGroup(double opacity);
    void endGroup();
    bool inGroup() const { return !groups_.empty(); }

    void fillRect(const Rect& r, const Color& c);
    void fillRoundedRect(const Rect& r, double radius, unsigned corners, const Color& c);
    // A border drawn inside the rectangle, as a layer's border is.
    void strokeRoundedRectInside(const Rect& r, double radius, unsigned corners, double width,
                                 const Color& c);
    void fillEllipse(const Rect& r, const Color& c);
    // Strokes are centred on the path.
    void strokeEllipse(const Rect& r, double lineWidth, const Color& c);
    void fillPath(const Path& p, const Color& c);
    void strokePath(const Path& p, double lineWidth, const Color& c);
    // A linear gradient over a (rounded) rectangle; start and end are in the
    // rectangle's unit space, (0,0) its top left and (1,1) its bottom right.
    void fillLinearGradient(const Rect& r, double radius, unsigned corners,
                            const std::vector<GradientStop>& stops, Point start, Point end);
    // A soft shadow of a (rounded) rectangle or an ellipse: the shape offset
    // and feathered over `blurRadius` points. `covered`: the shape itself is
    // drawn over it next, opaque and unclipped, hiding the shadow's inside,
    // which is then left out.
    void drawShadow(const Rect& r, double radius, unsigned corners, bool ellipse,
                    const Color& color, Point offset, double blurRadius, bool covered = false);
    void drawShadow(const Path& p, const Color& color, Point offset, double blurRadius);
    // Draws a bitmap stretched into r (points), its colours multiplied by tint.
    void drawBitmap(const BitmapRef& bitmap, const Rect& r, const Color& tint = Color::white());
    // The part `source` (in bitmap pixels) of a bitmap.
    void drawBitmap(const BitmapRef& bitmap, const Rect& source, const Rect& r, const Color& tint);

    // Draws what `draw` draws into this list, or, when `kept` holds the
    // triangles of the same key that fit the current transform, those
    // moved there, faded by the current alpha and cut by the current clip.
    // Keys must describe the drawing completely: triangles made lately for
    // one drawer are also shared with another drawing the same key the
    // same way (the sparks of a burst).
    template <class Draw>
    void drawRetained(RetainedGeometry& kept, const RetainedGeometry::Key& key, Draw draw) {
        if (reuse(kept, key))
            return;
        if (kept.refused && RetainedGeometry::sameKey(kept.key, key)) {
            draw();
            return;
        }
        if (adoptRecent(kept, key))
            return;
        beginRetaining(kept, key);
        draw();
        endRetaining();
    }
    // While a scale animates, curves are divided for the next step of scale
    // up rather than for the scale itself, so that the triangles made at one
    // frame are kept over the frames of that step. Nests.
    void beginScaling();
    void endScaling();

    const std::vector<Batch>& batches() const { return batches_; }
    size_t vertexCount() const;
    size_t triangleCount() const;

  private:
    struct Clip {
        Rect rect;  // pixels
        double radius;
        unsigned corners;
    };
    double scale_ = 1;
    std::optional<Rect> viewport_;
    // Sized rather than listed: GCC 12 takes a braced list's backing array
    // for uninitialised here and warns at every construction.
    std::vector<AffineTransform> transforms_ = std::vector<AffineTransform>(1);
    std::vector<Clip> clips_;
    std::vector<double> alphas_ = std::vector<double>(1, 1.0);
    // The index of each open group's BeginGroup batch; kNoGroup for a
    // group that draws nothing because it is fully transparent.
    static constexpr size_t kNoGroup = size_t(-1);
    std::vector<size_t> groups_;
    std::vector<Batch> batches_;
    // Batches of earlier frames, emptied but keeping their storage.
    std::vector<Batch> spare_;

    Batch& newBatch(BatchKind kind);
    AffineTransform pixelTransform() const;
    // The pixel scale curves are divided for at pixel scale s.
    double divisionScale(double s) const;
    bool reuse(RetainedGeometry& kept, const RetainedGeometry::Key& key, bool fresh = false);
    bool adoptRecent(RetainedGeometry& kept, const RetainedGeometry::Key& key);
    void beginRetaining(RetainedGeometry& kept, const RetainedGeometry::Key& key);
    void endRetaining();
    void refuseRetaining();
    // Where the triangles of a drawing call are also kept, while one is
    // drawn through drawRetained, and the alpha there (kept triangles are
    // faded by what is inside the drawing only).
    RetainedGeometry* retaining_ = nullptr;
    double retainingAlpha_ = 1;
    // How far the batches reached when the drawing being kept began.
    struct BatchesEnd {
        size_t batches = 0, vertices = 0, indices = 0;
    } retainingFrom_;
    int scaling_ = 0;
    // The triangles made last, kept over frames.
    std::array<RetainedGeometry, 8> recent_;
    size_t nextRecent_ = 0;

    friend class Tessellator;
};

}  // namespace tk::render
