// A picture fitted into a window of another shape keeps its proportions, centred between black bars.

#include "platform/gfx/letterbox.h"

#include <gtest/gtest.h>

namespace {

// Each case gives the picture size, the window size, and the expected rectangle; the picture is
// scaled by the smaller of the two window-to-picture ratios.
TEST(Letterbox, FitsThePictureWithItsOwnProportions) {
    struct Case {
        const char* name;
        int width, height, windowWidth, windowHeight;
        // Expected rectangle as x, y, width, height in window pixels.
        gfx::ViewRect view;
    };
    // Example: 1280 × 720 into 1024 × 768 scales by 0.8 to 1024 × 576, leaving (768 − 576) / 2 =
    // 96 above; 100 × 50 into 101 × 100 becomes 101 × 51, and the 49 spare rows split as 24 above.
    const Case cases[] = {
        {"same shape, larger: no bars", 1280, 720, 1920, 1080, {0, 0, 1920, 1080}},
        {"16:9 on 4:3: bars above and below", 1280, 720, 1024, 768, {0, 96, 1024, 576}},
        {"16:9 on 16:10", 1920, 1080, 1920, 1200, {0, 60, 1920, 1080}},
        {"4:3 on 16:9: bars left and right", 1024, 768, 1920, 1080, {240, 0, 1440, 1080}},
        {"odd leftovers split down", 100, 50, 101, 100, {0, 24, 101, 51}},
        {"same size", 800, 600, 800, 600, {0, 0, 800, 600}},
        {"no picture: the whole window", 0, 0, 640, 480, {0, 0, 640, 480}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(gfx::letterbox(c.width, c.height, c.windowWidth, c.windowHeight), c.view) << c.name;
}

}  // namespace
