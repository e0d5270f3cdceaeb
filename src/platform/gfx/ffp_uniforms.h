#pragma once
// Uploading the device state a generated fixed-function program reads as uniforms. Each function uploads
// one group (transforms, lighting, fog); the device calls it only when the group changed since the
// program last received it.

#include "platform/gfx/ffp_key.h"

namespace gfx {

struct DeviceState;
struct FfpProgram;

// The enabled lights the pipeline uses, lowest index first (at most eight, as Direct3D allows active at
// once); returns how many.
uint32_t activeLightSlots(const DeviceState& state, DWORD slots[8]);

// The transforms, in the groups that change apart: the world-view palette (one matrix, the blend matrices
// or the indexed palette) with the normal matrix; the projection; the texture matrices; the clip planes
// in camera space.
void uploadFfpWorldView(const FfpProgram& program, const FfpKey& key, const DeviceState& state);
void uploadFfpProjection(const FfpProgram& program, const DeviceState& state);
void uploadFfpTextureMatrices(const FfpProgram& program, const DeviceState& state);
void uploadFfpClipPlanes(const FfpProgram& program, const DeviceState& state);
// Material, global ambient and the enabled lights in camera space.
void uploadFfpLighting(const FfpProgram& program, const FfpKey& key, const DeviceState& state);
// Fog range, density and colour; point size.
void uploadFfpFog(const FfpProgram& program, const DeviceState& state);

}  // namespace gfx
