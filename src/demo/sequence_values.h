#pragma once
// The per-frame values of curve and sampled path scenes that scripts read by scene name.

#include <map>
#include <string>

#include "demo/camera_path.h"
#include "demo/curve.h"

namespace demo {

class Demo;

struct SequenceValues {
    std::map<std::string, const Curve*> curveSources;
    std::map<std::string, float> curveValues;
    std::map<std::string, const CameraPath*> pathSources;
    std::map<std::string, dx::Vector3> pathValues;
};

// Rebuilds the tables for time `t`.
void updateSequenceData(Demo& demo, float t);
// Advances every joystick sequence to time `t`; `nowMs` is the millisecond clock of this frame.
void updateJoystickPlayback(Demo& demo, float t, int32_t nowMs);

// The script-facing reads.
float getCurveData(const std::string& scene);
float getCurveDataValue(const std::string& scene, float x);
dx::Vector3 getPathData(const std::string& scene);
dx::Vector3 getPathDataValue(const std::string& scene, float fraction);

}  // namespace demo
