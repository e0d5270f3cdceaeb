#pragma once
// Lights and materials for scripts: the `light` and `material` value types, the per-light bookkeeping the
// scripts query (enabled flags, bound positions), the named light schemes of the demo description, and
// the global lighting switches.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dx/math.h"
#include "platform/gfx/d3d_types.h"
#include "script/registrar.h"

namespace render {

// The script `light`: the device light, unchanged, so it goes to SetLight as it is, then two fields
// scripts do not see.
struct ScriptLight {
    D3DLIGHT9 light;
    int32_t lightIndex;  // the device slot of the last bind, -1 before any
    int32_t enabled;     // the last value given to enable()
};
static_assert(sizeof(ScriptLight) == 112, "scripts know the light as 112 bytes");

// The script `material` is the device material itself.
static_assert(sizeof(D3DMATERIAL9) == 68, "scripts know the material as 68 bytes");

void initLight(ScriptLight& light);
void bindLight(ScriptLight& light, int index);
void enableBoundLight(ScriptLight& light, int value);
void loadLightScheme(ScriptLight& light, const std::string& name);
void enableLight(int index, int value);
int getLightEnabled(int index);
dx::Vector3 getLightPos(int index);

// Scheme entries as scripts address them. An unknown scheme name does nothing; an index at or beyond the
// entry count first grows the scheme with zeroed entries (the getters too). Negative indices, and indices
// from kMaxSchemeEntries on, are ignored: growing a scheme to such a size would only exhaust memory.
constexpr int kMaxSchemeEntries = 1 << 16;
void setLightSchemePos(const std::string& name, int index, const dx::Vector3& pos);
void getLightSchemePos(const std::string& name, int index, dx::Vector3& pos);
void setLightSchemeColor(const std::string& name, int index, const dx::Color& color);
void getLightSchemeColor(const std::string& name, int index, dx::Color& color);

// The `light` and `material` types with their members, the light queries and the scheme accessors, in
// the order scripts have always seen them.
void registerLightsAndMaterials(script::Registrar& r);
// enableLight, setGlobalAmbient, setSpecularEnabled.
void registerLightingSwitches(script::Registrar& r);

}  // namespace render
