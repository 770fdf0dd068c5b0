#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "Canvas.h"

using namespace tk;
using namespace tk::render;

TEST(Renderer, UploadsABitmapOnceAndDropsItsTextureWhenItIsGone) {
    auto renderer = Renderer::makeSoftware(16, 16);
    auto bitmap = Bitmap::make(4, 4);
    DrawList list;
    list.drawBitmap(bitmap, {0, 0, 8, 8});
    list.drawBitmap(bitmap, {8, 8, 8, 8});
    renderer->draw(list);
    renderer->draw(list);
    EXPECT_EQ(renderer->cachedTextureCount(), 1u);

    list.clear();
    bitmap.reset();
    renderer->draw(list);
    EXPECT_EQ(renderer->cachedTextureCount(), 0u);
}

TEST(Renderer, SameSceneGivesTheSameBytes) {
    auto draw = [] {
        Canvas canvas(48, 48);
        DrawList list;
        list.fillEllipse({4, 4, 40, 40}, Color{0.2, 0.6, 1});
        list.drawShadow({10, 10, 20, 20}, 5, kAllCorners, false, Color{0, 0, 0, 0.5}, {2, 2}, 6);
        canvas.render(list);
        return canvas.pixels->rgba;
    };
    EXPECT_EQ(draw(), draw());
}

TEST(Renderer, WritesTheScreenAsAPNG) {
    Canvas canvas(20, 10, Color{0, 1, 0});
    DrawList list;
    list.fillRect({0, 0, 10, 10}, Color{1, 0, 0});
    canvas.render(list);
    auto path = std::filesystem::temp_directory_path() / "zimble-render-shot.png";
    ASSERT_TRUE(canvas.renderer->writePNG(path.string()));
    SDL_Surface* loaded = IMG_Load(path.string().c_str());
    ASSERT_NE(loaded, nullptr);
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGBA32, 0);
    EXPECT_EQ(rgba->w, 20);
    EXPECT_EQ(rgba->h, 10);
    auto* p = static_cast<uint8_t*>(rgba->pixels);
    EXPECT_EQ(p[0], 255);           // left half red
    EXPECT_EQ(p[15 * 4 + 1], 255);  // right half green
    EXPECT_EQ(p[15 * 4 + 0], 0);
    SDL_FreeSurface(rgba);
    SDL_FreeSurface(loaded);
    std::filesystem::remove(path);

    EXPECT_FALSE(canvas.renderer->writePNG("/nonexistent-folder/x.png"));
}
