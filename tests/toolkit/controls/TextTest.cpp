/*
 * Checks text from layout up to drawing. The first tests build a TextLayout directly and examine
 * its lines, truncation and font scale; the later ones put a Label in the fixture's window and
 * read back what it draws. For that, record runs the view's drawRect into a display list, and
 * bitmaps picks out the glyph and shadow images in drawing order, which the tests index by
 * position. The font fallback test also swaps the main bundle's resource path and the log sink,
 * both shared by the whole process, and puts them back at its end.
 */
#include <gtest/gtest.h>

#include "ControlsFixture.h"
#include "toolkit/controls/Label.h"
#include "toolkit/controls/TextLayout.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/TempDirectory.h"

using tk::AttributedText;
using tk::Color;
using tk::Font;
using tk::Label;
using tk::Rect;
using tk::TextAttributes;
using tk::TextLayout;
using tk::TextLayoutOptions;

namespace {

// A width of 0 means no wrapping, and 0 lines means no limit, so options(0, 0) measures a text at
// its natural width.
TextLayoutOptions options(double width, int lines,
                          tk::LineBreakMode mode = tk::LineBreakMode::WordWrap) {
    TextLayoutOptions o;
    o.font = Font::named("Rubik-Bold", 18);
    o.width = width;
    o.numberOfLines = lines;
    o.lineBreakMode = mode;
    return o;
}

// The drawing of a view, as its display list records it.
tk::DisplayList record(tk::View& view) {
    tk::DisplayList list;
    // Calling drawRect directly leaves out what the layer itself would paint, such as a background
    // colour, so the list holds only the view's own drawing.
    tk::GraphicsContext context(list, view.bounds(), 1);
    view.drawRect(context, view.bounds());
    return list;
}

// Returns copies, because callers pass in a temporary list that is gone by the time they look at
// the commands.
std::vector<tk::DisplayList::DrawBitmap> bitmaps(const tk::DisplayList& list) {
    std::vector<tk::DisplayList::DrawBitmap> out;
    for (auto& c : list.commands())
        if (auto* b = std::get_if<tk::DisplayList::DrawBitmap>(&c))
            out.push_back(*b);
    return out;
}

}  // namespace

TEST_F(ControlsTest, WordsWrapAtTheWidthAndNeverSplitWhenTheyFit) {
    const std::string text = "Would you like to write an App Store review, or email the developer?";
    TextLayoutOptions o = options(0, 0);
    o.font = Font::systemFont(13);
    TextLayout wide(AttributedText(text), o);
    ASSERT_EQ(wide.lines().size(), 1u);
    // Every width from a third of the text to nearly all of it, in small
    // steps, so some break falls right at a word's end.
    for (double width = wide.size().width / 3; width < wide.size().width; width += 1.25) {
        o.width = width;
        TextLayout wrapped(AttributedText(text), o);
        // text() puts a newline between lines. Turning each into a space restores the original
        // only if a break took the place of exactly one space, so a word split in two or a lost
        // letter shows up here.
        std::string joined = wrapped.text();
        std::replace(joined.begin(), joined.end(), '\n', ' ');
        ASSERT_EQ(joined, text) << "at width " << width;
        // The small allowance covers rounding when the widths of a line's parts are added up.
        for (auto& line : wrapped.lines())
            ASSERT_LE(line.width, width + 1e-6) << "at width " << width;
        EXPECT_FALSE(wrapped.isTruncated());
    }
}

TEST_F(ControlsTest, ALineLimitTruncatesTheLastLineWithAnEllipsis) {
    const std::string text = "Swipe left with two fingers to continue to the parents menu";
    TextLayout one(AttributedText(text), options(150, 1, tk::LineBreakMode::TruncateTail));
    ASSERT_EQ(one.lines().size(), 1u);
    EXPECT_TRUE(one.isTruncated());
    EXPECT_LE(one.size().width, 150);
    // The ellipsis is a single character but three bytes in UTF-8, hence the last three bytes of
    // the string.
    EXPECT_EQ(one.text().substr(one.text().size() - 3), "\xE2\x80\xA6");

    TextLayout two(AttributedText(text), options(150, 2, tk::LineBreakMode::TruncateTail));
    EXPECT_EQ(two.lines().size(), 2u);
    EXPECT_TRUE(two.isTruncated());

    // A newline in the text counts as a line against the limit. Two lines fit a limit of two, so
    // nothing is cut.
    TextLayout breaks(AttributedText("Swipe up\nwith 2 fingers to continue."), options(0, 2));
    EXPECT_EQ(breaks.text(), "Swipe up\nwith 2 fingers to continue.");
}

TEST_F(ControlsTest, HeadMiddleAndTailTruncationKeepTheirEnds) {
    const std::string text = "Two Wooden Buttons and a Drum.mp3";
    const std::string ellipsis = "\xE2\x80\xA6";
    struct Case {
        tk::LineBreakMode mode;
        bool keepsStart, keepsEnd;
    } cases[] = {
        {tk::LineBreakMode::TruncateTail, true, false},
        {tk::LineBreakMode::TruncateHead, false, true},
        {tk::LineBreakMode::TruncateMiddle, true, true},
    };
    for (const auto& c : cases) {
        // Names the mode in any failure, since the three cases share the same checks.
        SCOPED_TRACE(static_cast<int>(c.mode));
        TextLayout layout(AttributedText(text), options(150, 1, c.mode));
        const std::string shown = layout.text();
        EXPECT_TRUE(layout.isTruncated());
        EXPECT_LE(layout.size().width, 150);
        EXPECT_GT(layout.size().width, 110) << shown;  // no more taken out than needed
        size_t at = shown.find(ellipsis);
        ASSERT_NE(at, std::string::npos) << shown;
        // rfind with position 0 can match only at the very start, so this asks whether the shown
        // text begins with "Two".
        EXPECT_EQ(shown.rfind("Two", 0) == 0, c.keepsStart) << shown;
        EXPECT_EQ(shown.size() >= 3 && shown.substr(shown.size() - 3) == "mp3", c.keepsEnd)
            << shown;
        // Only the ellipsis stands where text was taken out.
        const std::string before = shown.substr(0, at), after = shown.substr(at + ellipsis.size());
        // What stands before the ellipsis must be a beginning of the original and what follows it
        // an ending. For a tail cut the second part is empty, and for a head cut the first, and an
        // empty string passes either check.
        EXPECT_EQ(text.rfind(before, 0), 0u) << shown;
        EXPECT_EQ(text.substr(text.size() - after.size()), after) << shown;
        // Spaces next to the cut are dropped too, so the ellipsis sits directly against a letter.
        EXPECT_TRUE(before.empty() || before.back() != ' ') << shown;
        EXPECT_TRUE(after.empty() || after.front() != ' ') << shown;
        // Text that fits is left alone.
        EXPECT_EQ(TextLayout(AttributedText("Drum.mp3"), options(150, 1, c.mode)).text(),
                  "Drum.mp3");
    }
}

TEST_F(ControlsTest, AWordLongerThanALineIsBrokenBetweenCharacters) {
    // The word has no spaces to break at, so wrapping it to 60 points forces breaks inside it.
    // With no line limit it must go on over as many lines as it needs.
    TextLayout layout(AttributedText("Supercalifragilisticexpialidocious"), options(60, 0));
    EXPECT_GT(layout.lines().size(), 2u);
    for (auto& line : layout.lines())
        EXPECT_LE(line.width, 60 + 1e-6);
}

TEST_F(ControlsTest, ShrinkingToFitFindsTheLargestScaleThatFits) {
    AttributedText text("Other Quibbo's Games");
    TextLayoutOptions o = options(0, 1, tk::LineBreakMode::TruncateTail);
    double natural = TextLayout(text, o).size().width;
    double scale = tk::fittingFontScale(text, o, natural * 0.7, 0.5);
    // Asked for 70 percent of the natural width, the search should land close to 0.7; the bounds
    // leave a little room on both sides.
    EXPECT_LT(scale, 0.75);
    EXPECT_GT(scale, 0.6);
    // Laying the text out again at the scale found, in the width it was found for, proves that it
    // really fits.
    o.fontScale = scale;
    o.width = natural * 0.7;
    EXPECT_FALSE(TextLayout(text, o).isTruncated());
    // A tenth of the width would need a scale near 0.1, so the minimum of 0.5 comes back even
    // though the text still does not fit. On the next line there is room to spare, and the scale
    // stops at 1 instead of enlarging the text.
    EXPECT_DOUBLE_EQ(tk::fittingFontScale(text, options(0, 1), natural * 0.1, 0.5), 0.5);
    EXPECT_DOUBLE_EQ(tk::fittingFontScale(text, options(0, 1), natural + 1, 0.5), 1);
}

// The search lays out only the scales near where the text meets the width,
// and ends where halving the scales and trying each does: numbers of one to
// eleven digits shrunk into dots of many sizes, as a Counting dot's label.
TEST_F(ControlsTest, ShrinkingToFitKeepsTheScaleTryingEveryOneFinds) {
    // The reference search takes the options by value, so the scales it tries do not leak into the
    // caller's copy.
    auto everyScaleTried = [](const AttributedText& text, TextLayoutOptions o, double width,
                              double minimum) {
        auto fits = [&](double s) {
            o.fontScale = s, o.width = width;
            return !TextLayout(text, o).isTruncated();
        };
        if (fits(1))
            return 1.0;
        // When even the smallest scale is cut off, the minimum is the answer. Past this point lo
        // fits and hi does not, which the halving below relies on.
        if (!fits(minimum))
            return minimum;
        double lo = minimum, hi = 1;
        // Twelve halvings narrow the span from 0.9 to about 0.0002. The first tries 0.55, then
        // 0.325 if that was too wide or 0.775 if it fitted. Returning lo gives the side known to
        // fit.
        for (int i = 0; i < 12; ++i) {
            double mid = (lo + hi) / 2;
            (fits(mid) ? lo : hi) = mid;
        }
        return lo;
    };
    for (const char* number : {"7", "30", "418", "12345", "8888888", "99999999999"})
        for (double dot : {31.0, 57.5, 90.0, 133.3, 207.0}) {
            SCOPED_TRACE(testing::Message() << number << " in " << dot);
            TextLayoutOptions o;
            // Font and width both grow with the dot: one of 90 gives a 49.5 point font and a width
            // of 60.
            o.font = Font::boldSystemFont(0.55 * dot);
            o.alignment = tk::TextAlignment::Center;
            const AttributedText text(number);
            // The comparison is exact, so fittingFontScale must end on the very same step of the
            // halving, not merely close to it.
            EXPECT_EQ(tk::fittingFontScale(text, o, dot / 1.5, 0.1),
                      everyScaleTried(text, o, dot / 1.5, 0.1));
        }
}

// A shrinking label keeps the scale it found, but finds it again when its
// text, font or width changes.
TEST_F(ControlsTest, AShrinkingLabelFollowsItsTextFontAndWidth) {
    auto label = place(std::make_shared<Label>(Rect(0, 0, 100, 40)));
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumScaleFactor(0.2);
    label->setText("Other Quibbo's Games");
    const double narrow = label->currentFontScale();
    EXPECT_LT(narrow, 1);
    label->setText("Go");
    // Short text goes back to full size; a scale kept from the longer text would still be below 1
    // here.
    EXPECT_EQ(label->currentFontScale(), 1);
    label->setText("Other Quibbo's Games");
    EXPECT_EQ(label->currentFontScale(), narrow);
    // Doubling the font calls for about half the scale. The strict comparison also needs the first
    // scale to lie above the minimum of 0.2, or both would stop there.
    label->setFont(label->font().withSize(label->font().pointSize() * 2));
    EXPECT_LT(label->currentFontScale(), narrow);
    // The font is still doubled, so only the new width can bring the scale back to 1.
    label->setFrame(Rect(0, 0, 1000, 40));
    EXPECT_EQ(label->currentFontScale(), 1);
}

// The parental gate's instruction: black text with the direction word and
// the "2" in the header's colour, two lines spaced and centred.
TEST_F(ControlsTest, ColourRangesAndParagraphStyleReachTheDrawnPieces) {
    tk::AttributedString simple("Swipe left\nwith 2 fingers to continue.",
                                Font::named("Rubik-Bold", 18), Color::black());
    const Color accent(0.2, 0.1, 0.5);
    // The arguments are a start and a length: "left" begins at 6 and is 4 long. The newline at 10
    // counts as a character, which puts the "2" at 16.
    simple.setColor(6, 4, accent);
    simple.setColor(16, 1, accent);
    simple.setParagraphStyle({10, tk::TextAlignment::Center});

    auto label = place(std::make_shared<Label>(Rect(0, 0, 300, 90)));
    label->setNumberOfLines(2);
    label->setAttributedText(AttributedText(simple));
    TextLayout layout = label->currentLayout();
    ASSERT_EQ(layout.lines().size(), 2u);
    EXPECT_EQ(layout.alignment(), tk::TextAlignment::Center);
    // The paragraph style's 10 is extra space between lines, added below the first line's own
    // height.
    EXPECT_NEAR(layout.lines()[1].y, layout.lines()[0].height + 10, 1e-9);
    std::vector<std::pair<std::string, bool>> pieces;
    // A line is divided into pieces where the colour changes. The newline belongs to no piece,
    // while the space after "Swipe" stays with its word.
    for (auto& line : layout.lines())
        for (auto& p : line.pieces)
            pieces.push_back({p.text, p.color == accent});
    EXPECT_EQ(pieces,
              (std::vector<std::pair<std::string, bool>>{{"Swipe ", false},
                                                         {"left", true},
                                                         {"with ", false},
                                                         {"2", true},
                                                         {" fingers to continue.", false}}));
    EXPECT_EQ(label->displayedText(), "Swipe left\nwith 2 fingers to continue.");
}

// A negative stroke width fills the glyphs and outlines them; a positive
// one draws the outline alone.
TEST_F(ControlsTest, StrokeWidthDecidesBetweenOutlineAndFilledOutline) {
    auto label = place(std::make_shared<Label>(Rect(0, 0, 300, 60)));
    TextAttributes a;
    a.font = Font::named("Rubik-Bold", 36);
    a.foregroundColor = Color::white();
    a.strokeColor = Color::black();
    a.strokeWidth = -2;
    label->setAttributedText(AttributedText("Classic", a));
    auto drawn = bitmaps(record(*label));
    // The fill is drawn first and the outline over it, so index 0 carries the text colour and
    // index 1 the stroke colour.
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].tint, Color::white());
    EXPECT_EQ(drawn[1].tint, Color::black());
    // The outline reaches beyond the glyphs.
    EXPECT_LT(drawn[1].rect.x(), drawn[0].rect.x());

    a.strokeWidth = 3;
    label->setAttributedText(AttributedText("Classic", a));
    drawn = bitmaps(record(*label));
    // With the fill gone, the one bitmap left takes the stroke colour, and the white foreground is
    // not used.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].tint, Color::black());
}

TEST_F(ControlsTest, UnderlinesSpanTheTextInItsColour) {
    auto label = place(std::make_shared<Label>(Rect(0, 0, 300, 40)));
    TextAttributes a;
    a.underlineStyle = tk::UnderlineStyle::Single;
    a.foregroundColor = Color(0.5, 0.5, 0.5);
    label->setAttributedText(AttributedText("Privacy Policy", a));
    auto list = record(*label);
    std::vector<tk::DisplayList::FillRect> rects;
    for (auto& c : list.commands())
        if (auto* r = std::get_if<tk::DisplayList::FillRect>(&c))
            rects.push_back(*r);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(rects[0].color, Color(0.5, 0.5, 0.5));
    // The line follows the text and not the label, which is 300 wide. The tolerance of a point
    // allows for rounding in the measured size.
    EXPECT_NEAR(rects[0].rect.width(), label->intrinsicContentSize().width, 1.0);
}

TEST_F(ControlsTest, LabelsCentreTheirTextVerticallyAndSizeToIt) {
    auto label = place(std::make_shared<Label>(Rect(10, 10, 200, 100)));
    label->setText("Menu");
    label->setFont(Font::named("Poppins-Bold", 16));
    tk::Size natural = label->intrinsicContentSize();
    EXPECT_GT(natural.width, 20);
    Rect text = label->textRectForBounds(label->bounds(), 1);
    // Bounds start at 0 whatever the frame's origin, so the middle of a height of 100 is 50, not
    // 60.
    EXPECT_NEAR(text.midY(), 50, 0.01);
    EXPECT_NEAR(text.height(), natural.height, 1);
    label->sizeToFit();
    EXPECT_EQ(label->frame().size, natural);
    // A missing font falls back to the default one and still shows the text.
    label->setFont(Font::named("No-Such-Font", 16));
    EXPECT_GT(label->intrinsicContentSize().width, 20);
}

TEST_F(ControlsTest, AMissingOrDamagedFontFallsBackToTheDefaultSayingSoOnce) {
    // A garbage file where a font of the app's own resources should be.
    TempDirectory dir;
    dir.write("fonts/Broken-Bold.woff2", std::string(5000, '\x5a'));
    // Kept so that the real path can be restored; later tests load their fonts through the same
    // bundle.
    const std::string resources = tk::Bundle::main().resourcePath();
    tk::Bundle::main().setResourcePath(dir.path());
    std::vector<std::string> logged;
    // The sink holds a reference to the local vector, so it has to be removed before this test
    // returns.
    tk::setLogSink([&](const std::string& line) { logged.push_back(line); });
    tk::setLogToStandardError(false);
    // A new label for each measurement means no width remembered by an earlier one can stand in
    // for looking up the font.
    auto width = [](const Font& font) {
        auto label = std::make_shared<Label>(Rect(0, 0, 200, 40));
        label->setText("Menu");
        label->setFont(font);
        return label->intrinsicContentSize().width;
    };
    const double fallback = width(Font::systemFont(16));
    for (const char* name : {"Broken-Bold", "Nowhere-Bold"}) {
        SCOPED_TRACE(name);
        // Cleared for each name, so the count below shows one message per font, although each is
        // asked for twice.
        logged.clear();
        EXPECT_EQ(width(Font::named(name, 16)), fallback);
        EXPECT_EQ(width(Font::named(name, 16)), fallback);
        ASSERT_EQ(logged.size(), 1u);
        EXPECT_NE(logged[0].find(name), std::string::npos) << logged[0];
        EXPECT_NE(logged[0].find("default font"), std::string::npos) << logged[0];
    }
    tk::Bundle::main().setResourcePath(resources);
    tk::setLogSink(nullptr);
    tk::setLogToStandardError(true);
}

TEST_F(ControlsTest, ASubclassDrawsItsOwnText) {
    struct Outlined : Label {
        int calls = 0;
        void drawTextInRect(tk::GraphicsContext& context, const Rect& rect) override {
            // The override fills the rectangle and does not call the base class, so no glyph
            // bitmap should appear in the list. The counter shows that drawRect goes through this
            // hook exactly once.
            ++calls;
            context.setFillColor(Color(1, 0, 0));
            context.fillRect(rect);
        }
    };
    auto label = place(std::make_shared<Outlined>());
    label->setFrame(Rect(0, 0, 100, 40));
    label->setText("Hi");
    auto list = record(*label);
    EXPECT_EQ(label->calls, 1);
    EXPECT_TRUE(bitmaps(list).empty());
}

// A label on a clear background casts its layer's shadow from the text.
TEST_F(ControlsTest, AClearLabelsShadowFollowsItsText) {
    auto label = place(std::make_shared<Label>(Rect(0, 0, 300, 60)));
    label->setText("Classic");
    label->setTextColor(Color::white());
    EXPECT_EQ(bitmaps(record(*label)).size(), 1u);

    label->layer().setShadowColor(Color::black());
    label->layer().setShadowOpacity(0.8);
    label->layer().setShadowRadius(0);
    label->layer().setShadowOffset({2, 2});
    auto drawn = bitmaps(record(*label));
    ASSERT_EQ(drawn.size(), 2u);
    EXPECT_EQ(drawn[0].tint, Color(0, 0, 0, 0.8));
    // With no blur the shadow is the text's shape moved by the offset, drawn before the text so
    // that it lies underneath.
    EXPECT_DOUBLE_EQ(drawn[0].rect.x() - drawn[1].rect.x(), 2);
    EXPECT_EQ(drawn[1].tint, Color::white());

    // A blurred shadow is one bitmap reaching three sigmas past the ink,
    // whose coverage falls smoothly, as a Gaussian's does.
    label->layer().setShadowRadius(8);
    label->layer().setShadowOffset({0, 0});
    drawn = bitmaps(record(*label));
    ASSERT_EQ(drawn.size(), 2u);
    const auto& shadow = *drawn[0].bitmap;
    // Sigma is half the radius, so a radius of 8 gives 4, and three of them make 12. The tolerance
    // allows a pixel of rounding.
    EXPECT_NEAR(drawn[1].rect.x() - drawn[0].rect.x(), 12, 1.01);
    // Along the middle row, from nothing up to the first letter's stem.
    const int row = shadow.height / 2;
    int first = -1, levels = 0, last = 0, x = 0;
    for (; x < shadow.width; ++x) {
        // Reads the alpha byte of each pixel and stops at the first fall. Alphas of 0, 0, 3, 7, 7,
        // 12, 9 would give first = 2, levels = 3 and x = 6: a climb of four pixels in three steps.
        int a = shadow.rgba[(size_t(row) * shadow.width + x) * 4 + 3];
        if (a < last)
            break;
        if (a > 0 && first < 0)
            first = x;
        levels += a != last;
        last = a;
    }
    EXPECT_GE(x - first, 8);  // two sigmas at least: no hard copies
    // A shadow built from a few hard copies would climb in a few large jumps, so many distinct
    // levels are asked for as well as a long climb.
    EXPECT_GT(levels, 8);

    // Made once: another label of the same text, font and shadow (the next
    // level's dot of the same number) draws the same shadow; other text
    // or another blur gets its own.
    auto twin = place(std::make_shared<Label>(label->frame()));
    twin->setText("Classic");
    twin->setTextColor(Color::white());
    twin->layer().setShadowColor(Color::black());
    twin->layer().setShadowOpacity(0.8);
    twin->layer().setShadowRadius(8);
    twin->layer().setShadowOffset({0, 0});
    // This compares the bitmaps' identity, not their pixels: both labels must hold the very same
    // one.
    EXPECT_EQ(bitmaps(record(*twin))[0].bitmap, drawn[0].bitmap);
    twin->layer().setShadowRadius(6);
    EXPECT_NE(bitmaps(record(*twin))[0].bitmap, drawn[0].bitmap);
    // The blur goes back to 8 so that the text is the only difference left in the next comparison.
    twin->layer().setShadowRadius(8);
    twin->setText("Classics");
    EXPECT_NE(bitmaps(record(*twin))[0].bitmap, drawn[0].bitmap);

    // With a background the layer casts the shadow itself.
    label->setBackgroundColor(Color(0, 0, 1));
    // Only the glyphs remain in the label's own drawing; a second bitmap here would mean the
    // shadow was cast twice.
    EXPECT_EQ(bitmaps(record(*label)).size(), 1u);
}
