#pragma once
// Where the back buffer goes in a window of another shape: as large as fits with its own proportions,
// centred, with black bars on the two other sides (a 16:9 demo on a 4:3 or 16:10 screen letterboxes
// instead of stretching).

namespace gfx {

struct ViewRect {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ViewRect&) const = default;
};

// The rectangle of a `width` x `height` picture fitted into a `windowWidth` x `windowHeight` window.
ViewRect letterbox(int width, int height, int windowWidth, int windowHeight);

}  // namespace gfx
