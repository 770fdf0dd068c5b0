/*
 * Checks how images are found, decoded, cached on failure, placed and drawn. Lookups go through
 * the main bundle's resources, and bitmaps are inspected either directly or as the draw commands a
 * view records when its drawRect is called by hand on a display list, so no window or renderer is
 * needed for them. Sizes are in points and bitmaps in pixels, with the context's scale between the
 * two. The test of failed loads swaps the shared resource path and log sink and must put both back
 * before it ends.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/Button.h"
#include "toolkit/controls/Image.h"
#include "toolkit/controls/ImageView.h"
#include "toolkit/controls/Label.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/TempDirectory.h"
#include "toolkit/render/ImageDecoder.h"

using tk::ContentMode;
using tk::Image;
using tk::ImageView;
using tk::Rect;
using tk::Size;

TEST_F(ControlsTest, NamedImagesComeFromTheResourcesAtTheirDrawnSize) {
    auto play = Image::named("assets/icon-play");
    ASSERT_TRUE(play);
    EXPECT_EQ(play->size(), (Size{48, 48}));
    EXPECT_FALSE(play->isTemplate());
    // Rasterised for the pixels it covers, not its own size.
    auto bitmap = play->bitmapForSize({96, 96}, 3);
    ASSERT_TRUE(bitmap);
    // 96 points at 3 pixels a point make 288; the natural 48 points would have given 144.
    EXPECT_EQ(bitmap->width, 288);
    EXPECT_TRUE(Image::named("close"));
    EXPECT_FALSE(Image::named("assets/none-such"));
    EXPECT_FALSE(Image::named(""));
}

TEST_F(ControlsTest, AMissingOrDamagedImageIsLoggedOnceAndNotDecodedAgain) {
    TempDirectory dir;
    // The markup breaks off inside its opening tag, so the file is there to be read but cannot be
    // parsed, unlike the missing image below.
    dir.write("assets/damaged.svg", "<svg xmlns='http://www.w3.org/2000/svg' width='10' <<<");
    // The main bundle is shared by the whole process, so its path is kept here for the tests that
    // run after this one.
    const std::string resources = tk::Bundle::main().resourcePath();
    tk::Bundle::main().setResourcePath(dir.path());
    std::vector<std::string> logged;
    // The sink holds a reference to a local vector, so it has to be taken out before this function
    // returns.
    tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
    tk::setLogToStandardError(false);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(Image::named("assets/gone-for-good"));
    // The button decodes its damaged drawing at whatever size it is shown.
    for (int size = 10; size < 40; ++size)
        EXPECT_FALSE(
            tk::render::ImageDecoder::shared().decode(dir.file("assets/damaged.svg"), size, size));
    // Everything shared is restored ahead of the ASSERT below, which leaves the function at once
    // when it fails.
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
    tk::Bundle::main().setResourcePath(resources);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_EQ(logged[0], "The image assets/gone-for-good is missing");
    // A search that may match at position 0 alone is a test for a prefix; what the decoder adds
    // after it is left open.
    EXPECT_EQ(
        logged[1].rfind("The image file " + dir.file("assets/damaged.svg") + " cannot be read", 0),
        0u)
        << logged[1];
}

// The raised buttons have one white rim around face and lip together: along
// a line through the lip the rim is crossed once on each side, never a
// second time between lip and face.
TEST_F(ControlsTest, AButtonsLipSitsInsideItsOneRim) {
    for (const char* name : {"assets/buttons/btn-large", "assets/buttons/btn-small"}) {
        SCOPED_TRACE(name);
        auto image = Image::named(name);
        ASSERT_TRUE(image);
        auto bitmap = image->bitmapForSize(image->size(), 3);
        ASSERT_TRUE(bitmap);
        // Four bytes a pixel, alpha last. The margins below 255 accept slightly soft pixels but
        // leave out faint edges and coloured faces.
        auto white = [&](int x, int y) {
            const uint8_t* p = &bitmap->rgba[(size_t(y) * bitmap->width + x) * 4];
            return p[3] > 200 && p[0] > 230 && p[1] > 230 && p[2] > 230;
        };
        // Counts the stretches of white and not the white pixels: a step is added where white
        // begins after something else, so a rim many pixels thick still counts once.
        auto runs = [&](auto at, int n) {
            int count = 0;
            bool in = false;
            for (int i = 0; i < n; ++i) {
                bool w = at(i);
                count += w && !in;
                in = w;
            }
            return count;
        };
        const int w = bitmap->width, h = bitmap->height;
        // Down the middle: the rim at the top and at the bottom only.
        EXPECT_EQ(runs([&](int y) { return white(w / 2, y); }, h), 2);
        // Across, 3 points above the bottom of the face, through the lip.
        int y = h - 1 - 9 * 3 / 2;
        // In whole numbers 9 * 3 / 2 is 13, so the row read is h - 14. The two runs are the left
        // and right sides of the rim.
        EXPECT_EQ(runs([&](int x) { return white(x, y); }, w), 2);
    }
}

TEST_F(ControlsTest, EverySymbolTheAppNamesExistsAndIsATemplate) {
    for (const char* name : {"xmark", "gear", "chevron.right", "bubble.fill", "star.fill",
                             "square.and.arrow.up.fill"}) {
        auto symbol = Image::systemImageNamed(name, 20, tk::SymbolWeight::Bold);
        ASSERT_TRUE(symbol) << name;
        EXPECT_TRUE(symbol->isTemplate());
        // The size asked for sets the symbol's height; the width is left to the drawing and is not
        // checked.
        EXPECT_DOUBLE_EQ(symbol->size().height, 20);
    }
    EXPECT_FALSE(Image::systemImageNamed("no.such.symbol"));
    auto xmark = Image::systemImageNamed("xmark", 20);
    // The rendering mode overrides what a symbol is by default, so the image returned here keeps
    // its own colours.
    EXPECT_FALSE(xmark->withRenderingMode(tk::ImageRenderingMode::AlwaysOriginal)->isTemplate());
}

TEST_F(ControlsTest, ContentModesPlaceContentInTheBounds) {
    const Rect b(0, 0, 100, 50);
    const Size wide{40, 10};
    // Fit takes the smaller of 100 / 40 = 2.5 and 50 / 10 = 5, giving 100 by 25 with (50 - 25) / 2
    // = 12.5 above. Fill takes the larger, giving 200 by 50 with (100 - 200) / 2 = -50 to the
    // left, so it overhangs both sides. The last two modes keep 40 by 10 and only move it.
    struct Case {
        ContentMode mode;
        Rect expected;
    } cases[] = {
        {ContentMode::ScaleToFill, b},
        {ContentMode::ScaleAspectFit, Rect(0, 12.5, 100, 25)},
        {ContentMode::ScaleAspectFill, Rect(-50, 0, 200, 50)},
        {ContentMode::Center, Rect(30, 20, 40, 10)},
        {ContentMode::BottomRight, Rect(60, 40, 40, 10)},
    };
    for (auto& c : cases)
        EXPECT_EQ(tk::contentRect(c.mode, wide, b), c.expected) << int(c.mode);
}

TEST_F(ControlsTest, TemplateImagesDrawInTheTint) {
    auto view = place(std::make_shared<ImageView>(Rect(0, 0, 24, 24)));
    view->setImage(
        Image::named("close")->withRenderingMode(tk::ImageRenderingMode::AlwaysTemplate));
    view->setTintColor(tk::Color(1, 0.7, 0.2));
    tk::DisplayList list;
    tk::GraphicsContext context(list, view->bounds(), 1);
    view->drawRect(context, view->bounds());
    // The count has to hold before the first command is read, and std::get throws if that command
    // is something other than a bitmap.
    ASSERT_EQ(list.commands().size(), 1u);
    auto& drawn = std::get<tk::DisplayList::DrawBitmap>(list.commands()[0]);
    EXPECT_EQ(drawn.tint, tk::Color(1, 0.7, 0.2));
    // Only the shape is kept: every pixel is white with the image's alpha.
    bool allWhite = true;
    for (size_t i = 0; i < drawn.bitmap->rgba.size(); i += 4)
        allWhite = allWhite && drawn.bitmap->rgba[i] == 255 && drawn.bitmap->rgba[i + 2] == 255;
    EXPECT_TRUE(allWhite);
}

TEST_F(ControlsTest, ImageViewsTakeNoTouchesUntilAskedAndNameTheirImage) {
    auto view = std::make_shared<ImageView>(Image::named("assets/icon-menu"));
    // Built from an image alone, the view takes the image's natural size at the origin.
    EXPECT_EQ(view->frame(), Rect(0, 0, 28, 28));
    EXPECT_FALSE(view->isUserInteractionEnabled());
    EXPECT_EQ(view->displayedImageName(), "assets/icon-menu");
    view->setImage(nullptr);
    EXPECT_EQ(view->displayedImageName(), std::nullopt);
    // With its image gone the view has no size of its own to offer, and must say so with the
    // special value, not with zero.
    EXPECT_EQ(view->intrinsicContentSize().width, tk::kViewNoIntrinsicMetric);
}

TEST_F(ControlsTest, TextAndImagesAreRasterisedAtTheScaleTheyAreDrawnAt) {
    // The screen's scale is 1; the drawing asks for 3 pixels a point.
    auto label = std::make_shared<tk::Label>();
    label->setText("Zimble");
    // These views are in no window and get no layout pass, so each needs a size before it is
    // drawn; the icon has its image's size already.
    label->sizeToFit();
    auto icon = std::make_shared<ImageView>(Image::named("assets/icon-menu"));
    auto button = std::make_shared<tk::Button>();
    button->setFrame(Rect(0, 0, 60, 60));
    button->setBackgroundImage(Image::named("assets/buttons/btn-small"), tk::kControlStateNormal);
    for (tk::View* view : std::initializer_list<tk::View*>{label.get(), icon.get(), button.get()}) {
        tk::DisplayList list;
        // The 3 is passed to the context alone, so a view that looked at the screen's scale would
        // produce bitmaps a third as wide and fail.
        tk::GraphicsContext context(list, view->bounds(), 3);
        view->drawRect(context, view->bounds());
        int drawn = 0;
        for (auto& c : list.commands())
            if (auto* b = std::get_if<tk::DisplayList::DrawBitmap>(&c)) {
                ++drawn;
                // An image keeps its aspect inside the size asked for.
                double pixelsPerPoint = std::max(b->bitmap->width / b->rect.width(),
                                                 b->bitmap->height / b->rect.height());
                // Bitmaps have whole pixels, which is why the ratio may be slightly off: 20.5
                // points need 61.5 pixels, and 62 / 20.5 is 3.02.
                EXPECT_NEAR(pixelsPerPoint, 3, 0.05) << view->className();
            }
        // Without this, a view that recorded no bitmap would pass by skipping the check above.
        EXPECT_GT(drawn, 0) << view->className();
    }
}
