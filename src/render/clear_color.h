#pragma once
// The colour the timeline clears the back buffer with at the start of each frame, as scripts last set it
// (setClearColor). Kept here rather than in the demo so the script function and the frame agree without
// the render library knowing the demo; header-only so the demo reads it without linking the renderers.

namespace render {

// Element 0 is unused; elements 1, 2, 3 are red, green and blue (0-255 once masked to a byte).
inline int (&clearColor())[4] {
    static int color[4] = {0, 0, 0, 64};
    return color;
}

}  // namespace render
