#pragma once
// The camera as scripts and camera paths last set it: the eye, target and up vectors, the matrices handed
// to the device and the lens. Camera path scenes write it every frame unless a script has taken the
// camera over (the interactive flag).

#include "platform/dx/math.h"

namespace render {

struct CameraState {
    dx::Vector3 eye{10, 10, 10};
    dx::Vector3 target{0, 0, 0};
    dx::Vector3 up{0, 1, 0};
    // The last view built by the camera functions or a camera path; the last projection built by a
    // camera path or by cube-texture rendering (the script perspective goes to the device only).
    dx::Matrix view{};
    dx::Matrix projection{};
    float fov = 45;  // degrees
    float nearPlane = 0.1f;
    float farPlane = 100;
    bool interactive = false;  // while set, camera path scenes and the camera setters leave the camera alone

    // What startCameraOverride saved for endCameraOverride. Overrides do not nest.
    struct Saved {
        bool interactive = false;
        dx::Matrix projection[2]{};
        dx::Vector3 eye{}, target{}, up{};
    } saved;
};

}  // namespace render
