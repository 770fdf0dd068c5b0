/*
 * Checks colour components, catalogue lookup, blending and alpha changes, including a colour that
 * has no RGB components.
 */
#include <gtest/gtest.h>

#include "toolkit/foundation/Color.h"

using tk::Color;

TEST(Color, GetRedFailsWithoutRGBAndWritesNothing) {
    // Starting at -1, which no component here uses, shows whether a failed call wrote anything.
    double r = -1, g = -1, b = -1, a = -1;
    EXPECT_FALSE(Color::withoutRGB().getRed(&r, &g, &b, &a));
    EXPECT_EQ(r, -1);
    EXPECT_EQ(a, -1);
    EXPECT_TRUE(Color(0.1, 0.2, 0.3, 0.4).getRed(&r, &g, &b, &a));
    EXPECT_EQ(r, 0.1);
    EXPECT_EQ(g, 0.2);
    EXPECT_EQ(b, 0.3);
    EXPECT_EQ(a, 0.4);
    // Null pointers skip components the caller does not want.
    EXPECT_TRUE(Color::white().getRed(nullptr, nullptr, nullptr, &a));
    EXPECT_EQ(a, 1);
}

TEST(Color, NamedColoursComeFromTheCatalogue) {
    for (const char* name : {"lightestGray", "blackIsh", "medGray", "logo", "icon"}) {
        auto c = Color::named(name);
        ASSERT_TRUE(c.has_value()) << name;
        EXPECT_EQ(c->alpha(), 1.0) << name;
    }
    EXPECT_FALSE(Color::named("noSuchColour").has_value());
}

TEST(Color, LerpAndWithAlpha) {
    // Alpha is blended like the others: from 1 to 0, halfway is 0.5.
    Color mid = Color::lerp(Color::black(), Color(1, 0.5, 0, 0), 0.5);
    EXPECT_EQ(mid, Color(0.5, 0.25, 0, 0.5));
    EXPECT_EQ(Color(0.2, 0.3, 0.4).withAlpha(0.5), Color(0.2, 0.3, 0.4, 0.5));
    EXPECT_FALSE(Color::withoutRGB().withAlpha(0.5).hasRGB());
}
