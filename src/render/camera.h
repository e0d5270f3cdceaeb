#pragma once
// The script camera: the camera record's vectors and lens, the view built from them, the perspective, and
// the override that lets a script take the camera for a while and give it back.

#include "platform/dx/math.h"
#include "script/registrar.h"

namespace render {

// fov in degrees; the aspect is the screen's times aspectScale.
void setCameraPerspective(float fov, float aspectScale, float zNear, float zFar);
// Each stores its vector and rebuilds the view, unless the camera is interactive.
void setCameraPos(const dx::Vector3& v);
void setCameraTarget(const dx::Vector3& v);
void setCameraUp(const dx::Vector3& v);
void startCameraOverride();
void endCameraOverride();

void registerCameraApi(script::Registrar& r);

}  // namespace render
