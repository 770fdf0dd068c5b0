/*
 * Checks two steps of handling an SVG: reading the size its text declares, and turning it into a
 * bitmap. Both tests build their drawings with one helper and walk a table of cases, so a new case
 * is one more row. The first works on the text alone; the second decodes and compares the bitmap's
 * dimensions, not its pixels.
 */
#include "toolkit/render/ImageDecoder.h"

#include <gtest/gtest.h>

#include <string>

using tk::Size;
using tk::render::ImageDecoder;

namespace {

// `inside` goes ahead of the red rectangle, so a nested drawing comes straight after the outer
// opening tag.
std::string svg(const std::string& attributes, const std::string& inside = "") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + inside +
           "<rect width=\"10\" height=\"10\" fill=\"red\"/></svg>";
}

}  // namespace

TEST(ImageDecoder, AnSVGsDeclaredSizeIsReadAsItsReaderReadsIt) {
    struct Case {
        std::string text;
        // Empty means the declaration is refused; 0 x 0 is an accepted drawing that declares no
        // size.
        std::optional<Size> size;
    };
    // Units convert at 96 pixels an inch, so 36pt is 36 * 96 / 72 = 48. The viewBox stands in for
    // each side that is missing or relative, without keeping proportions: width 60 over a 30 x 20
    // box gives 60 x 20. 1e999 overflows a double.
    const Case cases[] = {
        {svg(R"(width="100" height="50")"), Size{100, 50}},
        {svg(R"(width='100px' height = "50")"), Size{100, 50}},
        {svg(R"(width="1in" height="36pt")"), Size{96, 48}},
        {svg(R"(viewBox="0 0 30 20")"), Size{30, 20}},
        {svg(R"(viewBox="-5,-5,30,20" width="60")"), Size{60, 20}},
        {svg(R"(width="100%" height="2em" viewBox="0 0 30 20")"), Size{30, 20}},
        {svg(""), Size{0, 0}},
        // A nested drawing's size replaces the outer one.
        {svg(R"(width="10" height="10")", R"(<svg width="1e7" height="1e7"/>)"), Size{1e7, 1e7}},
        {svg(R"(width="-5" height="10")"), std::nullopt},
        {svg(R"(viewBox="0 0 -30 20")"), std::nullopt},
        {svg(R"(width="1e999" height="10")"), std::nullopt},
        {svg(R"(width="inf" height="10")"), std::nullopt},
        {svg(R"(width="10" height="10")", R"(<svg height="-1"/>)"), std::nullopt},
    };
    for (const auto& c : cases) {
        auto size = ImageDecoder::svgDeclaredSize(c.text);
        // Must stop the test on a mismatch, since `c.size` is dereferenced below on the strength
        // of `size` alone.
        ASSERT_EQ(size.has_value(), c.size.has_value()) << c.text;
        if (size) {
            EXPECT_NEAR(size->width, c.size->width, 1e-9) << c.text;
            EXPECT_NEAR(size->height, c.size->height, 1e-9) << c.text;
        }
    }
}

// Whatever a drawing declares, its bitmap stays within the pixel limit: at
// its own size only when that fits, else within the size asked for.
TEST(ImageDecoder, AnSVGIsRasterisedOnlyWithinThePixelLimit) {
    struct Case {
        std::string text;
        // 0 leaves that side to follow from the other, or from the drawing's own size when both
        // are 0.
        int askedWidth, askedHeight;
        int width, height;  // 0 × 0: refused
    };
    // One asked side scales the other: 100 x 50 at width 200 doubles to 200 x 100. At width 300
    // the 1000000 x 1 strip would be 0.0003 high, yet gets one row. A drawing without a size needs
    // an asked one, but a negative size is refused even then.
    const Case cases[] = {
        {svg(R"(width="100" height="50")"), 0, 0, 100, 50},
        {svg(R"(width="100" height="50")"), 200, 0, 200, 100},
        {svg(R"(width="100" height="50")"), 0, 25, 50, 25},
        {svg(R"(width="1000000" height="1000000")"), 0, 0, 0, 0},
        {svg(R"(width="1000000" height="100")"), 0, 0, 0, 0},
        {svg(R"(width="1000000" height="1")"), 300, 0, 300, 1},
        {svg(R"(width="10" height="10")", R"(<svg width="1e7" height="1e7"/>)"), 0, 0, 0, 0},
        {svg(R"(width="10" height="10")"), 10000, 10000, 4096, 4096},
        {svg(""), 0, 0, 0, 0},
        {svg(""), 40, 40, 40, 40},
        {svg(R"(width="-5" height="10")"), 40, 40, 0, 0},
    };
    for (const auto& c : cases) {
        auto bitmap = ImageDecoder::decodeData(c.text, true, c.askedWidth, c.askedHeight);
        SCOPED_TRACE(c.text + " at " + std::to_string(c.askedWidth) + " x " +
                     std::to_string(c.askedHeight));
        if (c.width == 0) {
            EXPECT_FALSE(bitmap);
            continue;
        }
        ASSERT_TRUE(bitmap);
        EXPECT_EQ(bitmap->width, c.width);
        EXPECT_EQ(bitmap->height, c.height);
    }
}
