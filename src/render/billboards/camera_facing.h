#pragma once
// The basis every camera-facing quad is built in (sprites, billboards, glyphs, 3D lines), from the camera
// record: dir points from the target back to the eye, right = normalize(up × dir), up2 = normalize(dir ×
// right). The fudge angles then tilt it: the first turns right and dir about up2, the second turns all
// three about the untilted right.

#include "platform/dx/math.h"
#include "render/camera_state.h"

namespace render {

struct FacingBasis {
    dx::Vector3 right, up2, dir;
};

FacingBasis cameraFacingBasis(const CameraState& camera);
// The same with another up vector in place of the camera's.
FacingBasis cameraFacingBasis(const CameraState& camera, const dx::Vector3& up);
FacingBasis tilted(FacingBasis basis, float horizontal, float vertical);
// The basis turned by `angle` about dir.
FacingBasis rotatedAboutDir(FacingBasis basis, float angle);

// rows (-right, -up2, dir, origin) × scaling(size) × translation(position): a unit quad in the xy plane
// becomes a quad facing the camera, `size` in half-extent, centred on `position`.
dx::Matrix spriteMatrix(const FacingBasis& basis, float size, const dx::Vector3& position);
// The rows alone.
dx::Matrix basisMatrix(const FacingBasis& basis);

// Small vector helpers shared by the camera-facing builders.
inline dx::Vector3 operator+(const dx::Vector3& a, const dx::Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline dx::Vector3 operator-(const dx::Vector3& a, const dx::Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline dx::Vector3 operator*(const dx::Vector3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}

}  // namespace render
