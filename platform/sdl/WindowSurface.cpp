#include "platform/sdl/WindowSurface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "toolkit/foundation/Log.h"

namespace tk::platform {

bool WindowSurface::open() {
    // Without this SDL would back the surface with a texture of a GL
    // renderer, loading the very driver this path avoids.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return surface() != nullptr;
}

// Asked for each time: a resized window gets a new surface.
SDL_Surface* WindowSurface::surface() const {
    return SDL_GetWindowSurface(window_);
}

int WindowSurface::width() const {
    SDL_Surface* s = surface();
    return s ? s->w : 0;
}

int WindowSurface::height() const {
    SDL_Surface* s = surface();
    return s ? s->h : 0;
}

void WindowSurface::fillOutside(const SDL_Rect& area) {
    SDL_Surface* s = surface();
    if (!s)
        return;
    // Clamped to the window, with x1 never left of x0: an area at x = -5, 20 wide, in a window 100
    // wide gives x0 = 0 and x1 = 15.
    const int x0 = std::clamp(area.x, 0, s->w), y0 = std::clamp(area.y, 0, s->h);
    const int x1 = std::clamp(area.x + area.w, x0, s->w),
              y1 = std::clamp(area.y + area.h, y0, s->h);
    const Uint32 black = SDL_MapRGB(s->format, 0, 0, 0);
    // Full-width strips above and below, then left and right strips between them, so no pixel is
    // filled twice.
    const SDL_Rect border[] = {{0, 0, s->w, y0},
                               {0, y1, s->w, s->h - y1},
                               {0, y0, x0, y1 - y0},
                               {x1, y0, s->w - x1, y1 - y0}};
    for (const SDL_Rect& r : border)
        if (r.w > 0 && r.h > 0)
            SDL_FillRect(s, &r, black);
}

void WindowSurface::put(const render::Raster& picture, int x, int y) {
    SDL_Surface* s = surface();
    if (!s)
        return;
    // The picture as far as it lies in the window.
    const int x0 = std::clamp(x, 0, s->w), y0 = std::clamp(y, 0, s->h);
    const int x1 = std::clamp(x + picture.width(), x0, s->w);
    const int y1 = std::clamp(y + picture.height(), y0, s->h);
    if (x1 <= x0 || y1 <= y0)
        return;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return;
    const int pitch = picture.width() * 4;
    const uint8_t* from = picture.rgba().data() + size_t(y0 - y) * pitch + size_t(x0 - x) * 4;
    auto* to = static_cast<uint8_t*>(s->pixels) + size_t(y0) * s->pitch +
               size_t(x0) * s->format->BytesPerPixel;
    const Uint32 format = s->format->format;
    if (SDL_BYTEORDER == SDL_LIL_ENDIAN &&
        (format == SDL_PIXELFORMAT_RGB888 || format == SDL_PIXELFORMAT_ARGB8888)) {
        // The usual X window: each pixel's red and blue swapped, alpha
        // opaque, in a loop the compiler makes vector code of (the library's
        // general conversion took a tenth of an idle screen's time).
        for (int y = y0; y < y1; ++y, from += pitch, to += s->pitch) {
            const uint8_t* in = from;
            uint8_t* out = to;
            for (int x = x0; x < x1; ++x, in += 4, out += 4) {
                uint32_t v;
                std::memcpy(&v, in, 4);
                v = (v & 0xff00u) | (v & 0xffu) << 16 | (v >> 16 & 0xffu) | 0xff000000u;
                std::memcpy(out, &v, 4);
            }
        }
    } else if (SDL_ConvertPixels(x1 - x0, y1 - y0, SDL_PIXELFORMAT_RGBA32, from, pitch, format, to,
                                 s->pitch) != 0) {
        log(std::string("Window: cannot copy the picture into the window: ") + SDL_GetError());
    }
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
}

void WindowSurface::present(const std::vector<SDL_Rect>& rects) {
    // An empty list shows nothing and makes no SDL call.
    if (!rects.empty() &&
        SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size())) != 0)
        log(std::string("Window: cannot show the picture: ") + SDL_GetError());
}

std::shared_ptr<render::Bitmap> WindowSurface::readPixels() const {
    SDL_Surface* s = surface();
    // Without a surface the caller gets a 0 by 0 bitmap.
    auto bitmap = render::Bitmap::make(s ? s->w : 0, s ? s->h : 0);
    if (!s || s->w <= 0 || s->h <= 0)
        return bitmap;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0)
        return bitmap;
    SDL_ConvertPixels(s->w, s->h, s->format->format, s->pixels, s->pitch, SDL_PIXELFORMAT_RGBA32,
                      bitmap->rgba.data(), s->w * 4);
    if (SDL_MUSTLOCK(s))
        SDL_UnlockSurface(s);
    return bitmap;
}

}  // namespace tk::platform
