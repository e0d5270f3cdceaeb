#pragma once
// The billboards area's part of the rendering state.

#include <vector>

namespace render {

struct BillboardsState {
    // The two tilts of the camera-facing basis (radians), set by setBillboardFudgeFactor.
    float fudgeHorizontal = 0, fudgeVertical = 0;
    // Per-billboard brightness of the next batches whose billboard count matches its length.
    std::vector<float> intensities;
};

}  // namespace render
