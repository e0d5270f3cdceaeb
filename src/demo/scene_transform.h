#pragma once
// The transform a scene's placement externs describe: position, scale, rotation and a direction/up
// basis, fifteen "script_*" float externs every script scene has.

#include <string>
#include <vector>

#include "platform/dx/math.h"
#include "script/extern_variable.h"

namespace demo {

struct TransformValues {
    dx::Vector3 position{0, 0, 0};
    dx::Vector3 scale{1, 1, 1};
    dx::Vector3 rotation{0, 0, 0};  // radians about x, y, z
    dx::Vector3 direction{1, 0, 0};
    dx::Vector3 up{0, 1, 0};
};

// One placement extern: its name, the component of TransformValues it sets, and the value a scene's
// extern starts with (the component's value in a default TransformValues).
struct TransformExtern {
    const char* name;
    dx::Vector3 TransformValues::*vector;
    float dx::Vector3::*component;
    const char* defaultText;
};

// THE fifteen placement externs, in the order scenes declare them.
inline constexpr TransformExtern kTransformExterns[] = {
    {"script_pos_x", &TransformValues::position, &dx::Vector3::x, "0"},
    {"script_pos_y", &TransformValues::position, &dx::Vector3::y, "0"},
    {"script_pos_z", &TransformValues::position, &dx::Vector3::z, "0"},
    {"script_rot_x", &TransformValues::rotation, &dx::Vector3::x, "0"},
    {"script_rot_y", &TransformValues::rotation, &dx::Vector3::y, "0"},
    {"script_rot_z", &TransformValues::rotation, &dx::Vector3::z, "0"},
    {"script_dir_x", &TransformValues::direction, &dx::Vector3::x, "1"},
    {"script_dir_y", &TransformValues::direction, &dx::Vector3::y, "0"},
    {"script_dir_z", &TransformValues::direction, &dx::Vector3::z, "0"},
    {"script_up_x", &TransformValues::up, &dx::Vector3::x, "0"},
    {"script_up_y", &TransformValues::up, &dx::Vector3::y, "1"},
    {"script_up_z", &TransformValues::up, &dx::Vector3::z, "0"},
    {"script_scal_x", &TransformValues::scale, &dx::Vector3::x, "1"},
    {"script_scal_y", &TransformValues::scale, &dx::Vector3::y, "1"},
    {"script_scal_z", &TransformValues::scale, &dx::Vector3::z, "1"},
};

// Reads the placement externs among `externs` (null: none) into `values` and returns the transform
// S · B · Rz · Ry · Rx · T(P) (row vectors): the basis B only when a direction was given, the rotations
// only when a rotation was.
dx::Matrix computeSceneTransform(const std::vector<script::ExternVariable>* externs, TransformValues& values);

}  // namespace demo
