/*
 * Runs a scene function of the current script host while a chosen surface is render target 0, and
 * then restores the device. renderToTexture and renderToSurface both go through renderInto, which
 * saves target 0, may swap in its own depth surface, clears, and brackets the script call with
 * BeginScene and EndScene. renderToFromPosition does the same once per cube face, and also sets
 * the view and projection transforms around the faces. Every device Get call adds a reference, and
 * each function releases what it fetched before returning.
 */
#include "render/textures/render_to.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/color_packing.h"
#include "render/render_state.h"
#include "script/script_host.h"

namespace render {
namespace {

// Copies the sixteen floats of the matrix into the device's matrix type, which SetTransform takes.
D3DMATRIX toDevice(const dx::Matrix& m) {
    D3DMATRIX out;
    std::memcpy(out.m, m.m, sizeof out.m);
    return out;
}

// Without a script host nothing is drawn, though the target is still cleared by the callers.
void callSceneFunction(const std::string& scene, const std::string& function) {
    if (script::ScriptHost* host = script::ScriptHost::current()) host->execScriptNoArg(scene, function);
}

// Draws the scene function into `target` (already render target 0 is remembered by the caller).
void renderInto(gfx::Surface* target, const std::string& scene, const std::string& function, bool clear,
                D3DCOLOR colour, bool ownDepthWhenLarge) {
    gfx::Device* device = engine.device;
    gfx::Surface* previous = nullptr;
    device->GetRenderTarget(0, &previous);
    // Setting the target first matters: Direct3D 9 resets the viewport to the new target's full
    // size, so the viewport read next gives the target's width and height.
    device->SetRenderTarget(0, target);
    D3DVIEWPORT9 viewport{};
    device->GetViewport(&viewport);
    gfx::Surface* previousDepth = nullptr;
    gfx::Surface* ownDepth = nullptr;
    // Only targets larger than the screen in either dimension get their own depth surface; the
    // caller's depth surface is kept referenced so it can be put back.
    if (ownDepthWhenLarge &&
        (int64_t(viewport.Height) > engine.screenHeight || int64_t(viewport.Width) > engine.screenWidth)) {
        device->GetDepthStencilSurface(&previousDepth);
        device->CreateDepthStencilSurface(viewport.Width, viewport.Height, D3DFMT_D32F_LOCKABLE,
                                          D3DMULTISAMPLE_NONE, 1, 0, &ownDepth, nullptr);
        device->SetDepthStencilSurface(ownDepth);
    }
    // Without any depth surface a depth clear would make the device refuse the whole clear.
    gfx::Surface* depth = nullptr;
    // Depth is cleared only when some depth surface is bound, whether the caller's or the one just
    // created.
    const bool hasDepth = device->GetDepthStencilSurface(&depth) == D3D_OK && depth;
    if (depth) depth->Release();
    if (clear)
        device->Clear(0, nullptr, D3DCLEAR_TARGET | (hasDepth ? D3DCLEAR_ZBUFFER : 0), colour, 1.0f, 0);
    device->BeginScene();
    callSceneFunction(scene, function);
    device->EndScene();
    // The target is restored before the depth surface; ownDepth can be released before it is
    // unbound because the device holds its own reference while it is set.
    device->SetRenderTarget(0, previous);
    if (ownDepth) {
        ownDepth->Release();
        device->SetDepthStencilSurface(previousDepth);
    }
    if (previousDepth) previousDepth->Release();
    if (previous) previous->Release();
}

}  // namespace

void renderToTexture(const TextureHandle& texture, const std::string& scene, const std::string& function,
                     const dx::Color& clear) {
    if (!texture.get() || !engine.device) return;
    gfx::Surface* level = nullptr;
    if (texture->GetSurfaceLevel(0, &level) != D3D_OK) return;
    // A negative alpha turns the clear off; packColor keeps the given alpha.
    renderInto(level, scene, function, clear.a >= 0, packColor(clear), true);
    // Releases the reference GetSurfaceLevel added; the texture keeps the level alive.
    level->Release();
}

void renderToSurface(const SurfaceHandle& surface, const std::string& scene, const std::string& function,
                     const dx::Color& clear) {
    if (!surface.get() || !engine.device) return;
    // No depth swap here: a large surface draws with whatever depth surface is bound.
    renderInto(surface.get(), scene, function, clear.a >= 0, packOpaqueColor(clear), false);
}

void renderToFromPosition(const CubeTextureHandle& cube, const dx::Vector3& position, float distance,
                          const std::string& scene, const std::string& function) {
    gfx::Device* device = engine.device;
    if (!device) return;
    D3DMATRIX savedView{}, savedProjection{};
    device->GetTransform(D3DTS_VIEW, &savedView);
    device->GetTransform(D3DTS_PROJECTION, &savedProjection);
    gfx::Surface* savedTarget = nullptr;
    gfx::Surface* savedDepth = nullptr;
    device->GetRenderTarget(0, &savedTarget);
    device->GetDepthStencilSurface(&savedDepth);

    // A 90-degree field of view with aspect 1 makes the six faces meet edge to edge; distance 10
    // gives near 5 and far 1000.
    const dx::Matrix projection =
        dx::matrixPerspectiveFovLH(std::numbers::pi_v<float> / 2, 1.0f, distance * 0.5f, distance * 100.0f);
    const D3DMATRIX deviceProjection = toDevice(projection);
    device->SetTransform(D3DTS_PROJECTION, &deviceProjection);
    // Scene functions that read the camera see the cube projection.
    renderState.camera.projection = projection;

    if (cube.get()) {
        static const dx::Vector3 kLook[6] = {{1, 0, 0},  {-1, 0, 0}, {0, 1, 0},
                                             {0, -1, 0}, {0, 0, 1},  {0, 0, -1}};
        static const dx::Vector3 kUp[6] = {{0, 1, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}};
        // Face indices 0 to 5 follow the D3DCUBEMAP_FACES order (+x, -x, +y, -y, +z, -z), which
        // the kLook and kUp tables use.
        for (uint32_t face = 0; face < 6; ++face) {
            const dx::Vector3 at{position.x + kLook[face].x, position.y + kLook[face].y,
                                 position.z + kLook[face].z};
            const dx::Matrix view = dx::matrixLookAtLH(position, at, kUp[face]);
            const D3DMATRIX deviceView = toDevice(view);
            device->SetTransform(D3DTS_VIEW, &deviceView);
            gfx::Surface* surface = nullptr;
            // A face whose surface cannot be fetched is skipped, leaving its view transform set
            // for the next face.
            if (cube->GetCubeMapSurface(gfx::D3DCUBEMAP_FACES(face), 0, &surface) != D3D_OK) continue;
            device->SetRenderTarget(0, surface);
            // Rebinds the caller's depth surface for each face, so every face draws and clears
            // against the same depth buffer.
            device->SetDepthStencilSurface(savedDepth);
            // Released at once: while it is render target 0, the device holds its own reference.
            surface->Release();
            device->BeginScene();
            // Every face is cleared to the same fixed colour, with depth cleared only when a depth
            // surface was bound.
            device->Clear(0, nullptr, D3DCLEAR_TARGET | (savedDepth ? D3DCLEAR_ZBUFFER : 0), 0x00ff0000u,
                          1.0f, 0);
            callSceneFunction(scene, function);
            device->EndScene();
        }
    }
    // Puts back the caller's target and transforms.
    if (savedTarget) {
        device->SetRenderTarget(0, savedTarget);
        savedTarget->Release();
    }
    if (savedDepth) savedDepth->Release();
    device->SetTransform(D3DTS_VIEW, &savedView);
    device->SetTransform(D3DTS_PROJECTION, &savedProjection);
}

}  // namespace render
