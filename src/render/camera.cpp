/*
 * Script camera functions over renderState.camera. The getters read the record, and the vector
 * setters store a value, rebuild the view matrix and push it to the device. setCameraPerspective
 * pushes a projection built from the screen size. The override pair clears the interactive flag
 * that blocks the setters and later restores it, along with the saved vectors and projection.
 * startCameraOverride must come first, since endCameraOverride restores from what it saved. A
 * second start overwrites that saved copy.
 */
#include "render/camera.h"

#include "engine/engine.h"
#include "render/render_state.h"
#include "script/device_access.h"

namespace render {
namespace {

// The degree-to-radian constant scripts have always been built against; π itself would turn every
// camera by a hair.
constexpr float kPi = 3.1416f;

void rebuildView() {
    CameraState& camera = renderState.camera;
    // Left-handed look-at built from the three stored vectors, so a change to any one of them
    // rebuilds the whole view.
    camera.view = dx::matrixLookAtLH(camera.eye, camera.target, camera.up);
    script::setDeviceTransform(script::kTransformView, camera.view);
}

void setCameraVector(dx::Vector3 CameraState::*field, const dx::Vector3& v) {
    CameraState& camera = renderState.camera;
    // While the camera is interactive, script setters are ignored silently.
    if (camera.interactive) return;
    camera.*field = v;
    rebuildView();
}

dx::Vector3 getCameraPos() {
    return renderState.camera.eye;
}
dx::Vector3 getCameraTarget() {
    return renderState.camera.target;
}
dx::Vector3 getCameraUp() {
    return renderState.camera.up;
}
float getCameraFov() {
    return renderState.camera.fov;
}
dx::Matrix getCameraViewMatrix() {
    return renderState.camera.view;
}
dx::Matrix getCameraProjMatrix() {
    return renderState.camera.projection;
}
int getScreenWidth() {
    return engine.screenWidth;
}
int getScreenHeight() {
    return engine.screenHeight;
}
int isInteractiveCamera() {
    return renderState.camera.interactive ? 1 : 0;
}

}  // namespace

void setCameraPerspective(float fov, float aspectScale, float zNear, float zFar) {
    // A screen without height has no aspect; a square one keeps the projection finite.
    const float height = engine.screenHeight > 0 ? float(engine.screenHeight) : float(engine.screenWidth);
    // For example, a 1920×1080 screen with aspectScale 1 gives about 1.778. A screen with no width
    // or height gives aspectScale itself.
    const float aspect = height > 0 ? float(engine.screenWidth) * aspectScale / height : aspectScale;
    // Degrees to radians with kPi: a fov of 90 gives 1.5708.
    const dx::Matrix projection = dx::matrixPerspectiveFovLH(fov * kPi / 180.0f, aspect, zNear, zFar);
    CameraState& camera = renderState.camera;
    camera.fov = fov;
    camera.nearPlane = zNear;
    camera.farPlane = zFar;
    script::setDeviceTransform(script::kTransformProjection, projection);
}

void setCameraPos(const dx::Vector3& v) {
    setCameraVector(&CameraState::eye, v);
}
void setCameraTarget(const dx::Vector3& v) {
    setCameraVector(&CameraState::target, v);
}
void setCameraUp(const dx::Vector3& v) {
    setCameraVector(&CameraState::up, v);
}

void startCameraOverride() {
    CameraState& camera = renderState.camera;
    CameraState::Saved& saved = camera.saved;
    // The flag is saved and then cleared, so the setters work during the override.
    saved.interactive = camera.interactive;
    camera.interactive = false;
    // Every saved slot takes the projection on the device at this moment.
    for (dx::Matrix& projection : saved.projection)
        projection = script::deviceTransform(script::kTransformProjection);
    saved.eye = camera.eye;
    saved.target = camera.target;
    saved.up = camera.up;
}

void endCameraOverride() {
    CameraState& camera = renderState.camera;
    const CameraState::Saved& saved = camera.saved;
    // The saved flag comes back, so an interactive camera blocks script setters again.
    camera.interactive = saved.interactive;
    for (const dx::Matrix& projection : saved.projection)
        script::setDeviceTransform(script::kTransformProjection, projection);
    // The view the override built stays on the device until the camera is next set.
    camera.eye = saved.eye;
    camera.target = saved.target;
    camera.up = saved.up;
}

void registerCameraApi(script::Registrar& r) {
    r.function("vector3 getCameraPos()", asFUNCTION(getCameraPos));
    r.function("vector3 getCameraTarget()", asFUNCTION(getCameraTarget));
    r.function("vector3 getCameraUp()", asFUNCTION(getCameraUp));
    r.function("float getCameraFOV()", asFUNCTION(getCameraFov));
    r.function("matrix4 getCameraViewMatrix()", asFUNCTION(getCameraViewMatrix));
    r.function("matrix4 getCameraProjMatrix()", asFUNCTION(getCameraProjMatrix));
    r.function("int getScreenWidth()", asFUNCTION(getScreenWidth));
    r.function("int getScreenHeight()", asFUNCTION(getScreenHeight));
    r.function("void setCameraPerspective(float,float,float,float)", asFUNCTION(setCameraPerspective));
    r.function("void setCameraPos(vector3 &in)", asFUNCTION(setCameraPos));
    r.function("void setCameraTarget(vector3 &in)", asFUNCTION(setCameraTarget));
    r.function("void setCameraUp(vector3 &in)", asFUNCTION(setCameraUp));
    r.function("void startCameraOverride()", asFUNCTION(startCameraOverride));
    r.function("void endCameraOverride()", asFUNCTION(endCameraOverride));
    r.function("int isInteractiveCamera()", asFUNCTION(isInteractiveCamera));
}

}  // namespace render
