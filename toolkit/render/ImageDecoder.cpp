#include "toolkit/render/ImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/ResetForTesting.h"

namespace tk::render {

namespace {

bool isSVG(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

SDL_Surface* loadSizedSVG(SDL_RWops* rw, int pixelWidth, int pixelHeight) {
#if defined(__SANITIZE_ADDRESS__)
    // SDL_image keeps the parsed drawing (16 bytes) of an SVG that parses
    // but has no size, and gives no way to free it. Leak reports cannot
    // tell that allocation apart from ours: SDL_image keeps no frame
    // pointers, so its frames are missing from the stacks the leak checker
    // records, and a suppression could only name SDL itself, which would
    // hide every surface, font or song forgotten through SDL. So this one
    // call, on this thread only, is left out of leak checking instead. The
    // file it reads stays checked; the surface it returns is not, which is
    // why both callers free it as soon as it is converted.
    __lsan::ScopedDisabler libraryKeepsADamagedDrawing;
#endif
    return IMG_LoadSizedSVG_RW(rw, pixelWidth, pixelHeight);
}

std::shared_ptr<Bitmap> toBitmap(SDL_Surface* surface) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return nullptr;
    auto bitmap = Bitmap::make(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(bitmap->rgba.data() + size_t(y) * rgba->w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                    size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return bitmap;
}

}  // namespace

ImageDecoder& ImageDecoder::shared() {
    static ImageDecoder instance;
    [[maybe_unused]] static bool resets = addResetForTesting([] { instance = ImageDecoder(); });
    return instance;
}

BitmapRef ImageDecoder::decode(const std::string& path, int pixelWidth, int pixelHeight) {
    bool svg = isSVG(path);
    if (!svg)
        pixelWidth = pixelHeight = 0;
    pixelWidth = std::max(pixelWidth, 0);
    pixelHeight = std::max(pixelHeight, 0);
    auto key = std::make_tuple(path, pixelWidth, pixelHeight);
    if (auto it = cache_.find(key); it != cache_.end())
        return it->second;

    SDL_Surface* surface = nullptr;
    if (!path.empty() && !failed_.count(path)) {
        if (svg) {
            if (SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb")) {
                surface = loadSizedSVG(rw, pixelWidth, pixelHeight);
                SDL_RWclose(rw);
            }
        } else {
            surface = IMG_Load(path.c_str());
        }
    }
    std::shared_ptr<Bitmap> bitmap;
    if (surface) {
        bitmap = toBitmap(surface);
        SDL_FreeSurface(surface);
    }
    if (!bitmap && failed_.insert(path).second)
        log("The image file " + (path.empty() ? std::string("(no path)") : path) +
            " cannot be read (" + IMG_GetError() + ")");
    // Failures are cached too, so a missing image costs nothing per frame.
    cache_[key] = bitmap;
    return bitmap;
}

BitmapRef ImageDecoder::decodeData(const std::string& bytes, bool svg, int pixelWidth,
                                   int pixelHeight) {
    if (bytes.empty())
        return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw)
        return nullptr;
    SDL_Surface* surface = svg ? loadSizedSVG(rw, std::max(pixelWidth, 0), std::max(pixelHeight, 0))
                               : IMG_Load_RW(rw, 0);
    SDL_RWclose(rw);
    if (!surface)
        return nullptr;
    auto bitmap = toBitmap(surface);
    SDL_FreeSurface(surface);
    return bitmap;
}

}  // namespace tk::render
