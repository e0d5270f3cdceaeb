#pragma once
// Camera paths: keyed camera positions, look-at targets, up vectors and lenses over a scene's time. They
// move the camera (camera path scenes) or feed positions to scripts (sampled path scenes).

#include <istream>
#include <vector>

#include "platform/dx/math.h"

namespace demo {

struct PathKey {
    int interpolation = 2;  // of the segment starting here: 0 linear, 1 smoothstep, 2 Hermite
    float time = 0;         // seconds from the scene start
    float tension = 1;      // scales the spline tangent at this key
    float segmentLength = 0;
    dx::Vector3 position{3, 3, -3};
    dx::Vector3 target{0, 0, 0};
    dx::Vector3 up{0, 1, 0};
    float nearPlane = 0.1f;
    float farPlane = 1000;
    float fov = 45;  // degrees, vertical on a 4:3 screen
    float aspectScale = 1;
    dx::Vector3 direction{1, 0, 0};  // normalize(position - target)
};

struct CameraPath {
    // A new path: mode 1 and two keys, a default one and one at 30 s at the origin.
    CameraPath();

    int mode = 1;  // how the target is formed: 0 keys' targets, 1 along the path, 2 relative, 3 fixed, 4 moving
    std::vector<PathKey> keys;
    dx::Vector3 targetA{0, 0, 0};
    dx::Vector3 targetB{0, 0, 0};
    dx::Matrix world = dx::matrixIdentity();  // receives the world transform when the camera is set
};

struct Segment {
    size_t start = 0;  // key index d
    size_t end = 0;    // key index c
    float fraction = 0;
    float eased = 0;
};

// Reads a path record (a header of -1, version, mode and count, or just the count). False when the stream
// fails; the path then holds what was read.
bool readPath(std::istream& in, CameraPath& path);

Segment segmentAt(const CameraPath& path, float time);
dx::Vector3 pathPosition(const CameraPath& path, float time);
dx::Vector3 pathTarget(const CameraPath& path, float time);
dx::Vector3 pathUp(const CameraPath& path, float time);

// Stretches the key times so the last key falls at its time plus `extra`. False (nothing changed) when the
// new length is not positive or the path has no length to stretch.
bool rescalePath(CameraPath& path, float extra);

// What the camera of a path shows at a scene-relative time, on a screen of the given aspect ratio.
struct CameraView {
    dx::Vector3 eye, target, up;
    float fov = 45, nearPlane = 0.1f, farPlane = 1000, aspectScale = 1;
    dx::Matrix view, projection;
};
CameraView cameraAt(const CameraPath& path, float time, float screenAspect);

}  // namespace demo
