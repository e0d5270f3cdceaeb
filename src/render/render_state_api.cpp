// The render-state step of the script API. Index:
//   transforms and clears   getWorldMatrix .. clearAllBuffers
//   texture matrices        setTextureMatrix, enableTextureMatrix
//   state stacks            pushRenderState .. popTextureStageState
//   registration            the step's order

#include "render/render_state_api.h"

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/camera.h"
#include "render/color_packing.h"
#include "render/lights.h"
#include "render/render_state.h"
#include "render/state_recipes.h"
#include "script/device_access.h"

namespace render {
namespace {

// ---- transforms and clears ----

void getWorldMatrix(dx::Matrix& m) {
    m = script::deviceTransform(script::kTransformWorld);
}
void getViewMatrix(dx::Matrix& m) {
    m = script::deviceTransform(script::kTransformView);
}
void getProjectionMatrix(dx::Matrix& m) {
    m = script::deviceTransform(script::kTransformProjection);
}
void setWorldMatrix(const dx::Matrix& m) {
    script::setDeviceTransform(script::kTransformWorld, m);
}

// Element 0 is left as it is. Elements 1 to 3 take red, green and blue after scaledComponent, and
// are read as bytes only once masked.
void setClearColor(const dx::Color& c) {
    int(&color)[4] = renderState.clearColor;
    color[1] = int(scaledComponent(c.r));
    color[2] = int(scaledComponent(c.g));
    color[3] = int(scaledComponent(c.b));
}

// Each device call in this group is skipped when there is no device. Only the Z buffer is cleared,
// to 1.0, so the colour argument has no effect.
void clearZBuffer() {
    if (engine.device) engine.device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0xffffffffu, 1.0f, 0);
}
// BeginScene and EndScene go straight to the device, so scripts have to pair them themselves.
void beginScene() {
    if (engine.device) engine.device->BeginScene();
}
void endScene() {
    if (engine.device) engine.device->EndScene();
}
// packOpaqueColor packs the script colour into the device's colour word. The depth and stencil
// values are ignored without their clear flags.
void clearColorBuffer(const dx::Color& c) {
    if (engine.device) engine.device->Clear(0, nullptr, D3DCLEAR_TARGET, packOpaqueColor(c), 1.0f, 0);
}
// Clears colour and depth in one call, with depth set to 1.0. The stencil is left untouched.
void clearAllBuffers(const dx::Color& c) {
    if (engine.device)
        engine.device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, packOpaqueColor(c), 1.0f, 0);
}

// ---- texture matrices ----

void setTextureMatrix(int stage, const dx::Matrix& m) {
    // Stages outside 0..7 are dropped silently, because Direct3D has eight texture transforms,
    // D3DTS_TEXTURE0 to D3DTS_TEXTURE7.
    if (stage < 0 || stage > 7) return;
    script::setDeviceTransform(D3DTS_TEXTURE0 + uint32_t(stage), m);
}

// COUNT3: scripts' texture matrices work on three-component coordinates.
void enableTextureMatrix(int stage, int on) {
    // Goes through the tracked setter, so this flag is undone along with the rest of the tracked
    // stage state.
    setTrackedStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, on ? D3DTTFF_COUNT3 : D3DTTFF_DISABLE);
}

// ---- registration ----

void registerTransformsAndClears(script::Registrar& r) {
    // Scripts call the names and signatures in these strings; asFUNCTION binds each one to its C++
    // function by address.
    r.function("void getWorldMatrix(matrix4 &out)", asFUNCTION(getWorldMatrix));
    r.function("void getViewMatrix(matrix4 &out)", asFUNCTION(getViewMatrix));
    r.function("void getProjectionMatrix(matrix4 &out)", asFUNCTION(getProjectionMatrix));
    r.function("void setWorldMatrix(matrix4 &in)", asFUNCTION(setWorldMatrix));
    r.function("void setClearColor(color &in)", asFUNCTION(setClearColor));
    r.function("void clearZBuffer()", asFUNCTION(clearZBuffer));
    // Scripts see these two under a DX prefix: DXbeginScene and DXendScene.
    r.function("void DXbeginScene()", asFUNCTION(beginScene));
    r.function("void DXendScene()", asFUNCTION(endScene));
    r.function("void clearColorBuffer(color &in)", asFUNCTION(clearColorBuffer));
    r.function("void clearAllBuffers(color &in)", asFUNCTION(clearAllBuffers));
    r.function("void setTextureMatrix(int,matrix4 &in)", asFUNCTION(setTextureMatrix));
    r.function("void enableTextureMatrix(int,int)", asFUNCTION(enableTextureMatrix));
}

void registerStateStacks(script::Registrar& r) {
    r.function("void pushRenderState()", asFUNCTION(pushRenderState));
    r.function("void popRenderState()", asFUNCTION(popRenderState));
    r.function("void pushTextureStageState(int)", asFUNCTION(pushTextureStageState));
    r.function("void popTextureStageState(int)", asFUNCTION(popTextureStageState));
}

}  // namespace

// createStateStacks runs first, so the stacks exist before any function registered below can be
// called.
void registerRenderStateApi(script::Registrar& r) {
    createStateStacks();
    registerTransformsAndClears(r);
    // The remaining groups come from the lights, state-recipe and camera code, and are registered
    // in the order written here.
    registerLightingSwitches(r);
    registerLightsAndMaterials(r);
    registerStateRecipes(r);
    registerCameraApi(r);
    registerStateStacks(r);
}

}  // namespace render
