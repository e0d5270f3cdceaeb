#pragma once
// The values the script utility library reports about the scene whose entry point is running: the frame
// time, the scene's start, end, progress, name and transform, and the transform of its include. They are
// valid while one of the scene's entry points runs.

#include <map>
#include <string>

#include "platform/dx/math.h"

namespace demo {

struct TransformValues {
    dx::Vector3 position{0, 0, 0};
    dx::Vector3 scale{1, 1, 1};
    dx::Vector3 rotation{0, 0, 0};  // radians about x, y, z
    dx::Vector3 direction{1, 0, 0};
    dx::Vector3 up{0, 1, 0};
};

struct CurrentScene {
    float time = 0;  // absolute demo time of the frame; 0 during start-up
    float start = 0, end = 0, progress = 0;
    std::string name;
    TransformValues scene;    // of the scene being called
    TransformValues include;  // of the include its transform came from
    dx::Matrix includeTransform = dx::matrixIdentity();
    std::map<std::string, float> timeTags;  // the frame's copy of the demo's time tags
};

CurrentScene& currentScene();

}  // namespace demo
