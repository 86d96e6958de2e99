// The title screen at every screen shape.
#include "shapes/ShapesFixture.h"

using namespace shapes;

TEST_P(ShapesTest, title_reads_whole) {
    launchAt(GetParam());
    wait(4);
    expectAllOnScreen({"DotImageColor.png", "Background.jpg"});
}

INSTANTIATE_TEST_SUITE_P(EveryShape, ShapesTest, ::testing::ValuesIn(kShapes), shapeName);
