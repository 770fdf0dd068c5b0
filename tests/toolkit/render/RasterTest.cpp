#include "toolkit/render/Raster.h"

#include <gtest/gtest.h>

#include "support/RasterCases.h"

namespace tk::render {
namespace {

// Vectors wider than every machine's (where this one has them) give the
// same bytes as the narrower ones, for each way a picture is put down.
TEST(Raster, WiderVectorsCompositeTheSameBytes) {
    if (!Raster::useWiderVectors(true))
        GTEST_SKIP() << "this machine has no wider vectors";
    const Raster p = cases::picture();
    for (const cases::Composite& c : cases::kComposites) {
        Raster wide = cases::background(), narrow = wide;
        c.draw(wide, p);
        Raster::useWiderVectors(false);
        c.draw(narrow, p);
        Raster::useWiderVectors(true);
        EXPECT_NE(wide.rgba(), cases::background().rgba()) << c.name << " drew nothing";
        EXPECT_EQ(wide.rgba(), narrow.rgba()) << c.name;
    }
}

}  // namespace
}  // namespace tk::render
