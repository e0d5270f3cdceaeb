/*
 * Creates render-target textures and surfaces on the engine's device, and keeps keyed pools of
 * them in renderState.textures so that a repeated request returns the same object. Every factory
 * first passes its size through clampToScreen. The texture factories create through
 * dx::createTexture, and the surface factory calls the device directly. changeRenderTarget and
 * getRenderTargetSize read render target 0 with GetRenderTarget, which returns a referenced
 * pointer that each function either releases or adopts into a handle.
 */
#include "render/textures/render_targets.h"

#include "engine/engine.h"
#include "platform/dx/texture_io.h"
#include "platform/gfx/device.h"
#include "render/render_state.h"

namespace render {
namespace {

// kAnyFormat (-1), 0 and any code besides 1 to 3 give D3DFMT_UNKNOWN.
D3DFORMAT formatOfCode(int32_t code) {
    switch (code) {
        case 1:
            return D3DFMT_A16B16G16R16F;
        case 2:
            return D3DFMT_A32B32G32R32F;
        case 3:
            return D3DFMT_R32F;
        default:
            return D3DFMT_UNKNOWN;
    }
}

// A null result becomes an empty handle, which the script layer turns into an empty value.
TextureHandle adopt(gfx::Texture* texture) {
    return texture ? TextureHandle::create(texture) : TextureHandle{};
}

}  // namespace

// Only the width is tested: on a 1920 x 1080 screen, 4000 x 100 becomes 1920 x 1080, while 800 x
// 5000 stays as it is.
void clampToScreen(int32_t& width, int32_t& height) {
    if (width > engine.screenWidth) {
        width = engine.screenWidth;
        height = engine.screenHeight;
    }
}

TextureHandle createRenderTargetWithFormat(int32_t width, int32_t height, int32_t formatCode) {
    clampToScreen(width, height);
    const D3DFORMAT format = formatOfCode(formatCode);
    gfx::Texture* texture = dx::createTexture(uint32_t(width), uint32_t(height), 1, D3DUSAGE_RENDERTARGET,
                                              format, D3DPOOL_DEFAULT);
    // The retry runs only for a specific format; with D3DFMT_UNKNOWN it would repeat the same
    // call.
    if (!texture && format != D3DFMT_UNKNOWN)
        texture = dx::createTexture(uint32_t(width), uint32_t(height), 1, D3DUSAGE_RENDERTARGET,
                                    D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
    return adopt(texture);
}

TextureHandle createMipmappedRenderTarget(int32_t width, int32_t height) {
    clampToScreen(width, height);
    return adopt(dx::createTexture(uint32_t(width), uint32_t(height), 1,
                                   D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_UNKNOWN,
                                   D3DPOOL_DEFAULT));
}

// Entries hold the requested size and code from before clamping, so equal requests still match. A
// failed creation is pooled too, and the same request later returns that empty handle without
// creating again.
TextureHandle getCommonRenderTarget(int32_t key, int32_t mipmapped, int32_t width, int32_t height,
                                    int32_t formatCode) {
    auto& pool = renderState.textures.textureTargets;
    for (const CommonTextureTarget& entry : pool)
        if (entry.key == key && entry.width == width && entry.height == height &&
            entry.mipmapped == mipmapped && (formatCode == kAnyFormat || entry.formatCode == formatCode))
            return entry.texture;
    // Only a mipmapped value of exactly 1 selects the mip-mapped factory; any other value makes a
    // plain target and is stored in the entry as given.
    TextureHandle texture = mipmapped == 1 ? createMipmappedRenderTarget(width, height)
                                           : createRenderTargetWithFormat(width, height, formatCode);
    pool.push_back({key, width, height, formatCode, mipmapped, texture});
    return texture;
}

SurfaceHandle createSurfaceRenderTarget(int32_t width, int32_t height) {
    if (!engine.device) return {};
    clampToScreen(width, height);
    gfx::Surface* current = nullptr;
    engine.device->GetRenderTarget(0, &current);
    // Zero-initialised, so with no current target the fallback format below is used with no
    // multisampling (D3DMULTISAMPLE_NONE and quality 0).
    D3DSURFACE_DESC desc{};
    if (current) {
        current->GetDesc(&desc);
        current->Release();
    }
    gfx::Surface* surface = nullptr;
    // The new surface matches render target 0's format and multisampling, falling back to A8R8G8B8
    // when the format reads as D3DFMT_UNKNOWN (0).
    engine.device->CreateRenderTarget(uint32_t(width), uint32_t(height),
                                      desc.Format ? desc.Format : D3DFMT_A8R8G8B8, desc.MultiSampleType,
                                      desc.MultiSampleQuality, 0, &surface, nullptr);
    return surface ? SurfaceHandle::create(surface) : SurfaceHandle{};
}

SurfaceHandle getCommonSurfaceRenderTarget(int32_t key, int32_t width, int32_t height) {
    auto& pool = renderState.textures.surfaceTargets;
    for (const CommonSurfaceTarget& entry : pool)
        if (entry.key == key && entry.width == width && entry.height == height) return entry.surface;
    SurfaceHandle surface = createSurfaceRenderTarget(width, height);
    pool.push_back({key, width, height, surface});
    return surface;
}

SurfaceHandle changeRenderTarget(const SurfaceHandle& surface) {
    if (!engine.device) return {};
    gfx::Surface* previous = nullptr;
    engine.device->GetRenderTarget(0, &previous);
    // An empty handle leaves the target unchanged, but the current target is still returned.
    if (surface.get()) engine.device->SetRenderTarget(0, surface.get());
    // The reference GetRenderTarget added is the one this handle owns.
    return previous ? SurfaceHandle::create(previous) : SurfaceHandle{};
}

void getRenderTargetSize(int32_t& width, int32_t& height) {
    if (!engine.device) return;
    gfx::Surface* target = nullptr;
    // On failure or with no target, width and height keep the caller's values.
    if (engine.device->GetRenderTarget(0, &target) != D3D_OK || !target) return;
    width = int32_t(target->desc().Width);
    height = int32_t(target->desc().Height);
    target->Release();
}

}  // namespace render
