#include "toolkit/render/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "toolkit/foundation/Log.h"

namespace tk::render {

namespace {

Uint8 channel(float v) {
    return Uint8(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

Renderer::Renderer(SDL_Renderer* renderer) : renderer_(renderer) {
    if (renderer_)
        SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
}

std::unique_ptr<Renderer> Renderer::makeSoftware(int pixelWidth, int pixelHeight) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(
        0, std::max(pixelWidth, 1), std::max(pixelHeight, 1), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        log(std::string("Renderer: cannot make a surface: ") + SDL_GetError());
        return std::make_unique<Renderer>(nullptr);
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        log(std::string("Renderer: cannot make a software renderer: ") + SDL_GetError());
        SDL_FreeSurface(surface);
        return std::make_unique<Renderer>(nullptr);
    }
    auto out = std::make_unique<Renderer>(renderer);
    out->surface_ = surface;
    out->owned_ = true;
    return out;
}

Renderer::~Renderer() {
    for (auto& [id, cached] : textures_)
        SDL_DestroyTexture(cached.texture);
    if (owned_) {
        SDL_DestroyRenderer(renderer_);
        SDL_FreeSurface(surface_);
    }
}

int Renderer::width() const {
    int w = 0, h = 0;
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int Renderer::height() const {
    int w = 0, h = 0;
    if (renderer_)
        SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void Renderer::clear(const Color& c) {
    if (!renderer_)
        return;
    SDL_SetRenderDrawColor(renderer_, channel(float(c.red())), channel(float(c.green())),
                           channel(float(c.blue())), channel(float(c.alpha())));
    SDL_RenderClear(renderer_);
}

SDL_Texture* Renderer::textureFor(const BitmapRef& bitmap) {
    auto it = textures_.find(bitmap->id);
    if (it != textures_.end())
        return it->second.texture;
    SDL_Texture* texture = SDL_CreateTexture(
        renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, bitmap->width, bitmap->height);
    if (texture) {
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

void Renderer::dropReleasedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        if (it->second.bitmap.expired()) {
            if (it->second.texture)
                SDL_DestroyTexture(it->second.texture);
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

void Renderer::draw(const DrawList& list) {
    if (!renderer_)
        return;
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    std::vector<SDL_Vertex> vertices;
    for (const Batch& batch : list.batches()) {
        if (batch.indices.empty())
            continue;
        SDL_Texture* texture = nullptr;
        if (batch.texture) {
            if (batch.texture->width <= 0 || batch.texture->height <= 0)
                continue;
            texture = textureFor(batch.texture);
            if (!texture)
                continue;
        }
        vertices.resize(batch.vertices.size());
        for (size_t i = 0; i < batch.vertices.size(); ++i) {
            const Vertex& v = batch.vertices[i];
            vertices[i] =
                SDL_Vertex{SDL_FPoint{v.x, v.y},
                           SDL_Color{channel(v.r), channel(v.g), channel(v.b), channel(v.a)},
                           SDL_FPoint{v.u, v.v}};
        }
        SDL_RenderGeometry(renderer_, texture, vertices.data(), int(vertices.size()),
                           batch.indices.data(), int(batch.indices.size()));
    }
    dropReleasedTextures();
}

void Renderer::present() {
    if (renderer_ && !owned_)
        SDL_RenderPresent(renderer_);
}

std::shared_ptr<Bitmap> Renderer::readPixels() const {
    int w = width(), h = height();
    auto bitmap = Bitmap::make(w, h);
    if (!renderer_ || w <= 0 || h <= 0)
        return bitmap;
    if (SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, bitmap->rgba.data(),
                             w * 4) != 0)
        log(std::string("Renderer: cannot read pixels: ") + SDL_GetError());
    return bitmap;
}

bool Renderer::writePNG(const std::string& path) const {
    auto pixels = readPixels();
    if (pixels->width <= 0)
        return false;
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
