#pragma once
// Render-target textures and surfaces as scripts make them: the size clamp to the screen, the format
// codes, the common pools, and switching render target 0.

#include <cstdint>

#include "render/textures/texture_handle.h"

namespace render {

// Render-target factories clamp their size: a width beyond the screen's makes the target screen-sized
// (the height becomes the screen's too, whatever it was).
void clampToScreen(int32_t& width, int32_t& height);

// One level, the format of the code (1 A16B16G16R16F, 2 A32B32G32R32F, 3 R32F; a floating-point format
// the device cannot make falls back to the default), the default pool. Empty when nothing can be made.
TextureHandle createRenderTargetWithFormat(int32_t width, int32_t height, int32_t formatCode);
// One level that the device keeps mip-mapped (AUTOGENMIPMAP).
TextureHandle createMipmappedRenderTarget(int32_t width, int32_t height);
// Pooled: the first entry with the same key, size and mip-mapped flag, and the same format code (or any,
// when `formatCode` is -1); a miss creates and appends.
TextureHandle getCommonRenderTarget(int32_t key, int32_t mipmapped, int32_t width, int32_t height,
                                    int32_t formatCode);

// A plain render-target surface with the multisample type and quality of render target 0.
SurfaceHandle createSurfaceRenderTarget(int32_t width, int32_t height);
SurfaceHandle getCommonSurfaceRenderTarget(int32_t key, int32_t width, int32_t height);

// Makes `surface` render target 0 and returns the previous one. The returned handle holds its own
// reference (the previous target stays alive for the script that wants to switch back to it).
SurfaceHandle changeRenderTarget(const SurfaceHandle& surface);

// Width and height of render target 0 (both left as they are without a device).
void getRenderTargetSize(int32_t& width, int32_t& height);

}  // namespace render
