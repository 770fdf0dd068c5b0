#pragma once

#include <array>
#include <deque>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/foundation/Color.h"
#include "toolkit/render/BackingStore.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/render/DrawList.h"
#include "toolkit/render/Raster.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace tk::render {

struct PixelBox;
struct GroupExtent;

// Draws DrawLists through an SDL_Renderer, or on the CPU into pixels of its
// own. Bitmaps are uploaded to textures once and the textures dropped after
// the bitmap is gone. Groups are drawn into a render-target texture (an
// offscreen raster on the CPU) the size of their content and then
// composited with their opacity.
class Renderer {
  public:
    // Draws through a renderer someone else owns (the window's).
    explicit Renderer(SDL_Renderer* renderer);
    // An offscreen renderer on the CPU: needs no display, gives the same
    // pixels on every run and samples triangles at pixel centres with
    // sub-pixel vertices, as a GPU does.
    static std::unique_ptr<Renderer> makeSoftware(int pixelWidth, int pixelHeight);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    SDL_Renderer* sdlRenderer() const { return renderer_; }
    // The output size in pixels.
    int width() const;
    int height() const;
    // On the CPU: the part of the picture drawn, the pixels [x, x + width) ×
    // [y, y + height), undefined until cleared (a window redraws only what
    // changed); and those pixels, for the window to show them.
    void setOutputArea(int x, int y, int pixelWidth, int pixelHeight);
    const Raster* cpuOutput() const {
        clearIfAsked();
        return raster_.get();
    }

    void clear(const Color& color);
    void draw(const DrawList& list);
    void present();

    // The current output, top row first.
    std::shared_ptr<Bitmap> readPixels() const;
    // Writes the current output as a PNG file; false (and logged) on failure.
    bool writePNG(const std::string& path) const;

    // After the SDL renderer has lost its textures (its device was reset):
    // each is made again, when next drawn, from what it was made of.
    void rendererReset();

    size_t cachedTextureCount() const { return textures_.size(); }
    // Kept triangles that are only moved, faded or scaled are drawn from
    // pictures of their own (BackingStores says when): these. Through SDL
    // each is uploaded once into a texture kept with it.
    const BackingStores& layerPictures() const { return stores_; }
    BackingStores& layerPictures() { return stores_; }
    // Layer pictures put into textures since the start, for benchmarks and
    // tests.
    uint64_t picturesUploaded() const { return picturesUploaded_; }

  private:
    struct CachedTexture {
        std::weak_ptr<const Bitmap> bitmap;
        SDL_Texture* texture = nullptr;
    };
    struct GroupTarget {
        SDL_Texture* texture = nullptr;
        int width = 0, height = 0;
    };
    SDL_Texture* textureFor(const BitmapRef& bitmap);
    void dropReleasedTextures();
    void drawOnCPU(const DrawList& list);
    // On the CPU a clear waits for what is drawn next, which may cover it.
    void clearIfAsked() const;
    // The pictures drawn at the top (in no group) that only move, from
    // where drawing starts, each with what of it the pictures drawn after
    // it cover with opaque pixels: that is never seen, and not drawn.
    struct TopPicture {
        size_t batch, run;
        BackingStores::Placed placed;
        int top = 0;                  // its first row on the output
        size_t hidden = 0, rows = 0;  // in hidden_
    };
    void findHidden(const std::vector<Batch>& batches, const std::vector<GroupExtent>& extents,
                    const PixelBox& output, size_t firstBatch, size_t firstRun);
    std::vector<TopPicture> tops_;
    std::vector<Raster::Columns> covered_, hidden_;
    void drawBitmapQuads(const Batch& batch, Raster& target);
    // A group of runs of kept triangles alone, moving (or scaling) alike
    // inside it (a faded dot's fill and ring), is their picture faded as
    // one: that picture, moved or scaled, and the runs' own fade.
    struct GroupPicture {
        BackingStores::Placed moved;
        BackingStores::Scaled scaled;
        float fade = 1;
    };
    GroupPicture groupPicture(const std::vector<Batch>& batches, size_t begin, size_t end);
    void drawOnSDL(const DrawList& list);
    SDL_Texture* groupTarget(size_t depth, int width, int height);
    struct PictureTexture;
    // The texture of a layer picture; null where there can be none (it is
    // then drawn as triangles).
    const PictureTexture* pictureTexture(const Raster& picture, std::shared_ptr<void>& uploaded);
    // Draws a picture through its texture, its pixel at (u, v) of the kept
    // positions going to (u·scale + tx, v·scale + ty), faded by `fade`, on
    // a target whose pixel (0, 0) is the output's (x0, y0).
    void drawPictureTexture(const PictureTexture& made, const Raster& picture, double scale,
                            double tx, double ty, float fade, float x0, float y0);

    SDL_Renderer* renderer_ = nullptr;
    std::unique_ptr<Raster> raster_;  // the CPU target, when there is no SDL renderer
    mutable std::optional<std::array<uint8_t, 4>> clearColour_;  // asked for, not yet done
    std::deque<Raster> groupRasters_;  // one per depth; growing keeps them in place
    std::vector<GroupTarget> groupTargets_;
    bool groupsUnsupported_ = false;
    bool pictureTexturesUnsupported_ = false;
    // Counts renderer resets: a picture's texture from before one is stale.
    uint64_t textureGeneration_ = 0;
    uint64_t picturesUploaded_ = 0;
    std::vector<Vertex> staged_;          // one run of kept triangles as drawn
    std::vector<RetainedRun> groupRuns_;  // a group's, to find its picture
    std::map<uint64_t, CachedTexture> textures_;
    BackingStores stores_;
};

}  // namespace tk::render
