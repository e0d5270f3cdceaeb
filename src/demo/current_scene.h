#pragma once
// The values the script utility library reports about the scene whose entry point is running: the
// scene's start, end, progress, name and transform, and the transform of its include. They are valid
// while one of the scene's entry points runs; the frame's time is the script host's.

#include <map>
#include <string>

#include "demo/scene_transform.h"
#include "platform/dx/math.h"

namespace demo {

struct CurrentScene {
    // Before any scene ran, the span of the default camera path (0 to 45 s).
    float start = 0, end = 45, progress = 0;
    std::string name;
    TransformValues scene;    // of the scene being called
    TransformValues include;  // of the include its transform came from
    dx::Matrix includeTransform = dx::matrixIdentity();
    std::map<std::string, float> timeTags;  // the frame's copy of the demo's time tags
};

}  // namespace demo
