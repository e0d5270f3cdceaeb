/*
 * Builds the camera-facing basis from the camera's eye, target and up, turns it by the fudge tilts
 * or about the view direction, and makes the matrices that place a unit quad in it. spriteMatrix
 * composes basisMatrix, a uniform scaling and a translation, so sprites take the same orientation
 * the basis functions give.
 */
#include "render/billboards/camera_facing.h"

namespace render {

FacingBasis cameraFacingBasis(const CameraState& camera) {
    return cameraFacingBasis(camera, camera.up);
}

FacingBasis cameraFacingBasis(const CameraState& camera, const dx::Vector3& up) {
    FacingBasis b;
    b.dir = dx::vec3Normalize(camera.eye - camera.target);
    b.right = dx::vec3Normalize(dx::vec3Cross(up, b.dir));
    b.up2 = dx::vec3Normalize(dx::vec3Cross(b.dir, b.right));
    return b;
}

FacingBasis tilted(FacingBasis b, float horizontal, float vertical) {
    // Kept because the vertical turn must use the right vector from before the horizontal turn
    // moved it.
    const dx::Vector3 untiltedRight = b.right;
    if (horizontal != 0) {
        // Turning about up2 leaves up2 unchanged, so only right and dir are rotated here.
        const dx::Matrix turn = dx::matrixRotationAxis(b.up2, horizontal);
        b.right = dx::vec3TransformNormal(b.right, turn);
        b.dir = dx::vec3TransformNormal(b.dir, turn);
    }
    if (vertical != 0) {
        const dx::Matrix turn = dx::matrixRotationAxis(untiltedRight, vertical);
        b.right = dx::vec3TransformNormal(b.right, turn);
        b.dir = dx::vec3TransformNormal(b.dir, turn);
        b.up2 = dx::vec3TransformNormal(b.up2, turn);
    }
    return b;
}

FacingBasis rotatedAboutDir(FacingBasis b, float angle) {
    const dx::Matrix turn = dx::matrixRotationAxis(b.dir, angle);
    b.right = dx::vec3TransformNormal(b.right, turn);
    b.up2 = dx::vec3TransformNormal(b.up2, turn);
    return b;
}

dx::Matrix basisMatrix(const FacingBasis& b) {
    dx::Matrix m = dx::matrixIdentity();
    // With row vectors, rows 0 to 2 are where the x, y and z axes land: a quad's +x ends on
    // -right, its +y on -up2 and its +z on dir.
    const dx::Vector3 rows[3] = {b.right * -1.0f, b.up2 * -1.0f, b.dir};
    for (int r = 0; r < 3; ++r) m.m[r][0] = rows[r].x, m.m[r][1] = rows[r].y, m.m[r][2] = rows[r].z;
    return m;
}

dx::Matrix spriteMatrix(const FacingBasis& b, float size, const dx::Vector3& position) {
    return dx::matrixMultiply(dx::matrixMultiply(basisMatrix(b), dx::matrixScaling(size, size, size)),
                              dx::matrixTranslation(position.x, position.y, position.z));
}

}  // namespace render
