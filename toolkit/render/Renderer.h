#pragma once

#include <map>
#include <memory>
#include <string>

#include "toolkit/foundation/Color.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/render/DrawList.h"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace tk::render {

// Draws DrawLists through an SDL_Renderer. Bitmaps are uploaded to
// textures once and the textures dropped after the bitmap is gone.
class Renderer {
  public:
    // Draws through a renderer someone else owns (the window's).
    explicit Renderer(SDL_Renderer* renderer);
    // An offscreen software renderer of its own: needs no display and gives
    // the same pixels on every run.
    static std::unique_ptr<Renderer> makeSoftware(int pixelWidth, int pixelHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // The output size in pixels.
    int width() const;
    int height() const;

    void clear(const Color& color);
    void draw(const DrawList& list);
    void present();

    // The current output, top row first.
    std::shared_ptr<Bitmap> readPixels() const;
    // Writes the current output as a PNG file; false (and logged) on failure.
    bool writePNG(const std::string& path) const;

    size_t cachedTextureCount() const { return textures_.size(); }

  private:
    struct CachedTexture {
        std::weak_ptr<const Bitmap> bitmap;
        SDL_Texture* texture = nullptr;
    };
    SDL_Texture* textureFor(const BitmapRef& bitmap);
    void dropReleasedTextures();

    SDL_Renderer* renderer_ = nullptr;
    SDL_Surface* surface_ = nullptr;  // the software target, when owned
    bool owned_ = false;
    std::map<uint64_t, CachedTexture> textures_;
};

}  // namespace tk::render
