#pragma once
// The camera as scripts and camera paths last set it: the eye, target and up vectors, the matrices handed
// to the device and the lens. Camera path scenes write it every frame unless a script has taken the
// camera over (the interactive flag).

#include "platform/dx/math.h"

namespace render {

struct CameraState {
    dx::Vector3 eye{0, 0, -5};
    dx::Vector3 target{0, 0, 0};
    dx::Vector3 up{0, 1, 0};
    dx::Matrix view = dx::matrixIdentity();
    dx::Matrix projection = dx::matrixIdentity();
    float fov = 45;  // degrees
    float nearPlane = 0.1f;
    float farPlane = 1000;
    bool interactive = false;  // while set, camera path scenes leave the camera alone
};

CameraState& cameraState();

}  // namespace render
