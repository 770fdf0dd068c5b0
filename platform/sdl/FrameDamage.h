#pragma once

#include <SDL.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "toolkit/render/DrawList.h"

namespace tk::platform {

// Where a frame's picture can differ from the last one's, found by
// comparing their draw lists piece by piece (each batch of triangles, each
// run of kept triangles, each group): the boxes of what changed, where it
// was and where it is now. A window drawn on the CPU redraws only those.
class FrameDamage {
  public:
    // The parts of a picture of `width` x `height` pixels to draw again for
    // `list`, after the list given last: all of it the first time, after
    // invalidate() or for a new size.
    const std::vector<SDL_Rect>& update(const render::DrawList& list, int width, int height);
    // The next update redraws everything (a new surface, an uncovered window).
    void invalidate() { whole_ = true; }

  private:
    struct Piece {
        uint64_t hash = 0;
        float x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // where it draws; empty when x1 < x0
        // Held, so that triangles re-made for the next frame get a new
        // address (a drawer only refills triangles nobody else holds) and
        // the same address always means the same triangles.
        std::shared_ptr<const render::KeptTriangles> kept;
    };
    void describe(const render::DrawList& list);
    void add(const Piece& piece);

    std::vector<Piece> pieces_, previous_;
    int width_ = 0, height_ = 0;
    bool whole_ = true;
    std::vector<SDL_Rect> rects_;
};

}  // namespace tk::platform
