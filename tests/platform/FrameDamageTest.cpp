/*
 * Checks redrawing part of a picture against redrawing all of it. One scene is drawn before and
 * after a change, the damage tracker gets both draw lists in that order, and the boxes from the
 * second update are rendered alone and copied over the first picture's pixels. The result must
 * equal a full software render of the second frame, with little enough area redrawn.
 */
#include "platform/sdl/FrameDamage.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "toolkit/render/Renderer.h"

using namespace tk;
using namespace tk::render;

namespace {

// Squares of kept triangles, one piece each, drawn in order over a
// background.
struct Square {
    double x, y;
    Color color;
};

struct Scene {
    // Held by pointer so that a piece keeps its address while the vector grows between frames.
    // Pieces go by position, so in "one went first" white moves from piece 1 to piece 0.
    std::vector<std::unique_ptr<RetainedGeometry>> kept;
    DrawList list;
    const DrawList& draw(const std::vector<Square>& squares) {
        list.clear();
        list.fillRect({0, 0, 96, 64}, Color(0.2, 0.3, 0.4));
        while (kept.size() < squares.size())
            kept.push_back(std::make_unique<RetainedGeometry>());
        for (size_t i = 0; i < squares.size(); ++i) {
            const Square& s = squares[i];
            list.pushTransform(AffineTransform::makeTranslation(s.x, s.y));
            // Red and green suffice to tell the test colours apart: (1, 0), (0, 1), (0, 0) and (1,
            // 1). Colours differing in blue alone would pass equal values.
            list.drawRetained(*kept[i], {1, s.color.red(), s.color.green()}, [&] {
                list.fillRect({0, 0, 10, 10}, s.color);
            });
            list.popTransform();
        }
        return list;
    }
};

std::vector<uint8_t> whole(const DrawList& list) {
    auto renderer = Renderer::makeSoftware(96, 64);
    renderer->clear(Color::black());
    renderer->draw(list);
    return renderer->cpuOutput()->rgba();
}

}  // namespace

// A window redraws only the boxes a frame's damage gives over the last
// frame's picture: that must give the whole new picture, however pieces
// came, went or moved, and pieces that stayed put are not drawn again.
TEST(FrameDamage, RedrawingItsBoxesGivesTheWholeNewPicture) {
    const Color red(1, 0, 0), green(0, 1, 0), blue(0, 0, 1), white(1, 1, 1);
    struct Case {
        const char* name;
        std::vector<Square> before, after;
        double area;  // the most of the picture redrawn
    } cases[] = {
        {"one moved",
         {{4, 4, red}, {40, 4, green}, {70, 40, blue}},
         {{4, 4, red}, {42.5, 6, green}, {70, 40, blue}},
         0.1},
        {"one came in the middle",
         {{4, 4, red}, {70, 40, blue}},
         {{4, 4, red}, {40, 20, white}, {70, 40, blue}},
         0.05},
        {"one came at the end", {{4, 4, red}}, {{4, 4, red}, {40, 20, white}}, 0.05},
        {"one went first",
         {{4, 4, red}, {40, 20, white}, {70, 40, blue}},
         {{40, 20, white}, {70, 40, blue}},
         0.05},
        {"one came over another that moved",
         {{4, 4, red}, {40, 20, green}},
         {{6, 4, red}, {44, 24, white}, {40, 20, green}},
         0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Scene scene;
        platform::FrameDamage damage;
        damage.update(scene.draw(c.before), 96, 64);
        // Rendered before the next draw, which clears and refills this same list.
        std::vector<uint8_t> shown = whole(scene.list);
        const auto rects = damage.update(scene.draw(c.after), 96, 64);
        double area = 0;
        for (const SDL_Rect& r : rects) {
            // Overlaps count twice; redrawing the whole picture would give 1 and exceed the
            // limits.
            area += double(r.w) * r.h / (96 * 64);
            auto part = Renderer::makeSoftware(96, 64);
            part->setOutputArea(r.x, r.y, r.w, r.h);
            part->clear(Color::black());
            part->draw(scene.list);
            const auto& got = part->cpuOutput()->rgba();
            // The part's rows are r.w pixels wide, the picture's 96, at 4 bytes a pixel. For a box
            // at 40, 4 the first row goes to byte (4 * 96 + 40) * 4 = 1696.
            for (int y = 0; y < r.h; ++y)
                std::copy_n(got.begin() + long(y * r.w * 4), r.w * 4,
                            shown.begin() + long(((r.y + y) * 96 + r.x) * 4));
        }
        EXPECT_EQ(shown, whole(scene.list));
        EXPECT_LE(area, c.area);
    }
}
