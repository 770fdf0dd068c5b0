/*
 * Exercises the shared text rasterizer and image decoder through the sizes and bitmaps they hand
 * back. The text tests ask for a font, measure a string in unscaled units, then rasterise it at a
 * scale and compare the two. The image tests write small files into a temporary directory and
 * decode them by path. Both objects are reached through shared(), so cached results can outlive a
 * single test, and several checks compare pointers to prove that a result was reused.
 */
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "toolkit/foundation/Log.h"
#include "toolkit/render/ImageDecoder.h"
#include "toolkit/render/Text.h"

using namespace tk;
using namespace tk::render;

namespace {

// Alpha is the fourth byte of each RGBA pixel, hence the start at 3 and the step of 4. A bitmap
// without pixels gives 0.
int maxAlpha(const Bitmap& b) {
    int m = 0;
    for (size_t i = 3; i < b.rgba.size(); i += 4)
        m = std::max(m, int(b.rgba[i]));
    return m;
}

// The directory is named by process id, so test programs running side by side do not share it. Two
// instances alive in one process would, and the first destroyed would delete the other's files.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("zimble-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

}  // namespace

TEST(Text, MeasuresAndRasterisesAtTheScaleAsked) {
    auto& text = TextRasterizer::shared();
    auto font = text.font("", 20);
    EXPECT_GT(font->lineHeight(), 20);
    EXPECT_LT(font->lineHeight(), 30);
    EXPECT_NEAR(font->ascent() + font->descent(), font->lineHeight(), 3);

    Size one = text.measure(*font, "Hi");
    Size two = text.measure(*font, "HiHi");
    EXPECT_GT(one.width, 10);
    EXPECT_NEAR(two.width, 2 * one.width, 1);

    auto line = text.rasterize(*font, "Hi", 3);
    ASSERT_TRUE(line);
    // The scale multiplies the unscaled metrics: a line height of 24 would give about 72 pixels
    // here.
    EXPECT_NEAR(line->height, font->lineHeight() * 3, 3);
    EXPECT_NEAR(line->width, one.width * 3, 4);
    // Also guarantees that the loop below meets at least one fully opaque pixel.
    EXPECT_EQ(maxAlpha(*line), 255);
    // White glyphs, drawn tinted.
    for (size_t i = 0; i < line->rgba.size(); i += 4) {
        if (line->rgba[i + 3] == 255) {
            ASSERT_EQ(line->rgba[i], 255);
        }
    }

    EXPECT_EQ(text.rasterize(*font, "Hi", 3), line) << "an unchanged line is cached";
    auto outlined = text.rasterize(*font, "Hi", 3, 2);
    EXPECT_NE(outlined, line);
    // The outline of 2 is scaled by 3 as well, which adds 6 pixels above and 6 below.
    EXPECT_NEAR(outlined->height, line->height + 2 * 6, 1);
}

TEST(Text, MissingFontFallsBackAndEmptyTextKeepsItsHeight) {
    setLogToStandardError(false);
    auto& text = TextRasterizer::shared();
    auto missing = text.font("/no/such/font.ttf", 16);
    auto line = text.rasterize(*missing, "A", 2);
    EXPECT_GT(maxAlpha(*line), 0);

    // Empty text still yields a bitmap, not null: no columns, but the height of a line.
    auto empty = text.rasterize(*missing, "", 2);
    EXPECT_EQ(empty->width, 0);
    EXPECT_GT(empty->height, 0);
    EXPECT_EQ(text.measure(*missing, "").width, 0);
    setLogToStandardError(true);
}

TEST(Text, BoldFaceIsWiderThanRegular) {
    auto& text = TextRasterizer::shared();
    EXPECT_GT(text.measure(*text.font("", 30, true), "Wide words").width,
              text.measure(*text.font("", 30, false), "Wide words").width);
}

// Widths are kept by face and text: another size, face or text is measured
// afresh, and widths kept past many other texts still come out the same.
TEST(Text, KeptWidthsAreThoseOfTheirOwnFaceSizeAndText) {
    auto& text = TextRasterizer::shared();
    auto regular = text.font("Rubik-Regular", 30), bold = text.font("Rubik-Regular", 30, true);
    auto larger = text.font("Rubik-Regular", 31);
    const double first = text.measure(*regular, "42").width;
    EXPECT_GT(text.measure(*bold, "42").width, first);
    EXPECT_GT(text.measure(*larger, "42").width, first);
    EXPECT_GT(text.measure(*regular, "420").width, first);
    // The trailing "x" keeps these 10000 texts distinct from "42", so none of them refreshes its
    // kept width.
    for (int i = 0; i < 10000; ++i)
        text.measure(*regular, std::to_string(i) + "x");
    EXPECT_EQ(text.measure(*regular, "42").width, first);
}

// Only so many faces stay open; one closed for others opens again as
// asked, and measures and draws as before.
TEST(Text, AFaceClosedForOthersOpensAgainTheSame) {
    auto& text = TextRasterizer::shared();
    auto font = text.font("Rubik-Bold", 21);
    const double width = text.measure(*font, "17").width;
    const int height = text.rasterize(*font, "17", 2)->height;
    // Sizes 22 to 121 put a hundred other faces between the two uses of size 21.
    for (int size = 22; size < 122; ++size) {
        auto other = text.font("Rubik-Bold", size);
        text.measure(*other, "8");
        text.rasterize(*other, "8", 2);
    }
    EXPECT_EQ(text.measure(*font, "17").width, width);
    // "71" has not been drawn at this size here, so a bitmap kept for "17" cannot answer. The
    // height still matches because it belongs to the line, not the glyphs.
    EXPECT_EQ(text.rasterize(*font, "71", 2)->height, height);
}

TEST(ImageDecoder, DecodesPNGAtItsSizeAndSVGAtTheSizeAsked) {
    TempDir dir;
    auto png = (dir.path / "two.png").string();
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 3, 2, 32, SDL_PIXELFORMAT_RGBA32);
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 10, 20, 30, 255));
    ASSERT_EQ(IMG_SavePNG(s, png.c_str()), 0);
    SDL_FreeSurface(s);

    auto& decoder = ImageDecoder::shared();
    auto bitmap = decoder.decode(png);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, 3);
    EXPECT_EQ(bitmap->height, 2);
    EXPECT_EQ(bitmap->rgba[0], 10);
    EXPECT_EQ(bitmap->rgba[2], 30);
    EXPECT_EQ(decoder.decode(png), bitmap);

    auto svg = (dir.path / "disc.svg").string();
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is decoded.
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10">)"
                       << R"(<circle cx="5" cy="5" r="5" fill="#00ff00"/></svg>)";
    auto big = decoder.decode(svg, 64, 64);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->width, 64);
    EXPECT_EQ(big->height, 64);
    // Row 32, column 32 of a 64-pixel-wide image: (32 * 64 + 32) * 4 = byte 8320.
    const uint8_t* centre = big->rgba.data() + (32 * 64 + 32) * 4;
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[3], 255);
    EXPECT_EQ(big->rgba[3], 0) << "the corner is outside the disc";
    // A size of 0 by 0 asks for the width and height the SVG declares itself.
    EXPECT_EQ(decoder.decode(svg, 0, 0)->width, 10);
}

TEST(ImageDecoder, MissingOrBrokenFilesGiveNothing) {
    setLogToStandardError(false);
    TempDir dir;
    auto broken = (dir.path / "broken.png").string();
    std::ofstream(broken) << "not an image";
    auto& decoder = ImageDecoder::shared();
    EXPECT_EQ(decoder.decode(broken), nullptr);
    EXPECT_EQ(decoder.decode("/no/such/image.png"), nullptr);
    EXPECT_EQ(decoder.decode(""), nullptr);
    setLogToStandardError(true);
}
