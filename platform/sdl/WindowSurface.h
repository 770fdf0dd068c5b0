#pragma once

#include <SDL.h>

#include <memory>
#include <vector>

#include "toolkit/render/Bitmap.h"
#include "toolkit/render/Raster.h"

namespace tk::platform {

// A window's own pixels, for pictures drawn on the CPU: the raster is
// copied into the window's surface in its format and shown, with no GL
// context and no SDL renderer behind it.
class WindowSurface {
  public:
    explicit WindowSurface(SDL_Window* window) : window_(window) {}

    // Readies the surface; false (SDL_GetError() says why) when the window has none.
    bool open();
    // The window's size in pixels (the surface follows the window's size).
    int width() const;
    int height() const;
    // Makes the window black outside `area`.
    void fillOutside(const SDL_Rect& area);
    // Puts the raster's pixels with their top left at (x, y); the rest of
    // the surface keeps what it had.
    void put(const render::Raster& picture, int x, int y);
    // Shows these parts of what was put.
    void present(const std::vector<SDL_Rect>& rects);
    // The window's pixels as last put, top row first.
    std::shared_ptr<render::Bitmap> readPixels() const;

  private:
    SDL_Surface* surface() const;

    SDL_Window* window_;
};

}  // namespace tk::platform
