/*
 * Backs the script `light` and `material` value types and the global lighting switches. A
 * ScriptLight carries a D3DLIGHT9 that scripts edit through registered properties. bind copies
 * that light into a device slot, records its position in renderState.lightPositions and turns
 * lighting on. enable and enableLight switch a slot and record the value in
 * renderState.lightEnabledFlags, which getLightEnabled reads back. Named schemes in
 * renderState.lightSchemes are read and edited entry by entry, and loadLightScheme pushes every
 * entry of a scheme through device slot 0.
 */
#include "render/lights.h"

#include <cstddef>
#include <cstring>

#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "render/color_packing.h"
#include "render/light_schemes.h"
#include "render/render_state.h"

namespace render {
namespace {

constexpr uint32_t kTrue = 1;

// Valid slots are 0 .. kLightSlots - 1. Every slot-taking entry point checks this before touching
// the per-slot vectors.
bool lightSlot(int index) {
    return index >= 0 && index < kLightSlots;
}

// Grows the flags with zeros to reach `index`. For example, with size 2 and index 5 the vector
// becomes size 6, and slots 2..4 read 0. Callers check lightSlot first, so the index is never
// negative here.
void setFlag(int index, int32_t value) {
    std::vector<int32_t>& flags = renderState.lightEnabledFlags;
    if (size_t(index) >= flags.size()) flags.resize(size_t(index) + 1, 0);
    flags[size_t(index)] = value;
}

// The scheme entry `index` of scheme `name`, growing the scheme to reach it; null when the name is
// unknown or the index is refused.
SchemeLight* schemeEntry(const std::string& name, int index) {
    // Getters grow the scheme as well. Asking for index 5 of a three-light scheme adds three
    // default entries (kind 0, all values 0), and loadLightScheme treats kind 0 as directional.
    auto found = renderState.lightSchemes.find(name);
    if (found == renderState.lightSchemes.end() || index < 0 || index >= kMaxSchemeEntries) return nullptr;
    std::vector<SchemeLight>& entries = found->second.lights;
    if (size_t(index) >= entries.size()) entries.resize(size_t(index) + 1);
    return &entries[size_t(index)];
}

// A scheme entry's values: colour r g b a, then the vector x y z, then the scalar.
dx::Color entryColor(const SchemeLight& e) {
    return {e.values[0], e.values[1], e.values[2], e.values[3]};
}
dx::Vector3 entryPos(const SchemeLight& e) {
    return {e.values[4], e.values[5], e.values[6]};
}
float entryValue(const SchemeLight& e) {
    return e.values[7];
}

// These wrappers adapt the object-last script calls to the reference-taking functions below.
void lightConstruct(ScriptLight* light) {
    initLight(*light);
}
void lightBind(int index, ScriptLight* light) {
    bindLight(*light, index);
}
void lightEnable(int value, ScriptLight* light) {
    enableBoundLight(*light, value);
}
void lightLoadScheme(const std::string& name, ScriptLight* light) {
    loadLightScheme(*light, name);
}

// A new material starts all zero: black colours and power 0.
void materialConstruct(D3DMATERIAL9* material) {
    std::memset(material, 0, sizeof *material);
}
// Applies only when `apply` is nonzero and a device exists.
void materialSetCurrent(int apply, D3DMATERIAL9* material) {
    if (apply && engine.device) engine.device->SetMaterial(material);
}

// Setting the ambient colour also turns lighting on.
void setGlobalAmbient(const dx::Color& color) {
    setTrackedRenderState(D3DRS_AMBIENT, packColor(color));
    setTrackedRenderState(D3DRS_LIGHTING, kTrue);
}
void setSpecularEnabled(int on) {
    // The setting receives 1 or 0, whatever nonzero value the script passes.
    setTrackedRenderState(D3DRS_SPECULARENABLE, on != 0);
}

}  // namespace

// Every field starts at zero except Type. The all-zero attenuation is raised when the light is
// bound, and lightIndex -1 marks the light as never bound.
void initLight(ScriptLight& light) {
    std::memset(&light.light, 0, sizeof light.light);
    light.light.Type = D3DLIGHT_POINT;
    light.lightIndex = -1;
    light.enabled = 0;
}

// An out-of-range index leaves the light unchanged. bind switches the slot on but does not touch
// lightEnabledFlags, so getLightEnabled does not report it.
void bindLight(ScriptLight& light, int index) {
    if (!lightSlot(index)) return;
    light.lightIndex = index;
    setLightEnabled(index, true);
    // Attenuation divides by a0 + a1·d + a2·d²: with all three 0 a point or spot light would be infinitely
    // bright, so such a light gets constant strength 1. Directional lights are not attenuated.
    D3DLIGHT9& l = light.light;
    if (l.Type != D3DLIGHT_DIRECTIONAL && l.Attenuation0 == 0 && l.Attenuation1 == 0 && l.Attenuation2 == 0)
        l.Attenuation0 = 1;
    std::vector<dx::Vector3>& positions = renderState.lightPositions;
    if (size_t(index) >= positions.size()) positions.resize(size_t(index) + 1, dx::Vector3{0, 0, 0});
    // The position is recorded even without a device, and getLightPos returns it.
    positions[size_t(index)] = {l.Position.x, l.Position.y, l.Position.z};
    if (engine.device) {
        engine.device->SetLight(DWORD(index), &l);
        engine.device->SetRenderState(D3DRS_LIGHTING, kTrue);
    }
}

void enableBoundLight(ScriptLight& light, int value) {
    // The value is stored even for an unbound light, though only a bound light reaches the device
    // and the flags.
    light.enabled = value;
    // A light that was never bound has no device slot to switch.
    if (!lightSlot(light.lightIndex)) return;
    setLightEnabled(light.lightIndex, value != 0);
    setFlag(light.lightIndex, value);
    setTrackedRenderState(D3DRS_LIGHTING, kTrue);
}

void loadLightScheme(ScriptLight& light, const std::string& name) {
    auto found = renderState.lightSchemes.find(name);
    if (found == renderState.lightSchemes.end()) return;
    // Every entry goes to device light 0 in turn, so light 0 ends up holding the last one.
    for (const SchemeLight& entry : found->second.lights) {
        D3DLIGHT9& l = light.light;
        const dx::Color color = entryColor(entry);
        const dx::Vector3 pos = entryPos(entry);
        l.Diffuse = {color.r, color.g, color.b, color.a};
        // The entry's vector goes to Direction, not Position. The position that bindLight records
        // for slot 0 is therefore whatever Position the script's light already held.
        l.Theta = entryValue(entry);
        l.Direction = {pos.x, pos.y, pos.z};
        l.Type = entry.kind != 0 ? D3DLIGHT_POINT : D3DLIGHT_DIRECTIONAL;
        // Each entry is bound to slot 0, which also sets lightIndex to 0 for the steps that
        // follow.
        bindLight(light, 0);
        light.enabled = 1;
        setLightEnabled(light.lightIndex, true);
        setFlag(light.lightIndex, 1);
        setTrackedRenderState(D3DRS_LIGHTING, kTrue);
    }
}

// Works on a slot directly, without a script light, and sets the same flag and device state as
// enable().
void enableLight(int index, int value) {
    if (!lightSlot(index)) return;
    setFlag(index, value);
    setLightEnabled(index, value != 0);
    setTrackedRenderState(D3DRS_LIGHTING, kTrue);
}

int getLightEnabled(int index) {
    const std::vector<int32_t>& flags = renderState.lightEnabledFlags;
    // Slots never flagged, and negative indices, read as 0.
    return index >= 0 && size_t(index) < flags.size() ? flags[size_t(index)] : 0;
}

dx::Vector3 getLightPos(int index) {
    const std::vector<dx::Vector3>& positions = renderState.lightPositions;
    // Unrecorded slots read as the origin.
    return index >= 0 && size_t(index) < positions.size() ? positions[size_t(index)] : dx::Vector3{0, 0, 0};
}

void setLightSchemePos(const std::string& name, int index, const dx::Vector3& pos) {
    if (SchemeLight* e = schemeEntry(name, index)) {
        e->values[4] = pos.x;
        e->values[5] = pos.y;
        e->values[6] = pos.z;
    }
}

void getLightSchemePos(const std::string& name, int index, dx::Vector3& pos) {
    // An unknown scheme leaves pos untouched, and an index that grew the scheme yields zeros.
    if (SchemeLight* e = schemeEntry(name, index)) pos = entryPos(*e);
}

void setLightSchemeColor(const std::string& name, int index, const dx::Color& color) {
    if (SchemeLight* e = schemeEntry(name, index)) {
        e->values[0] = color.r;
        e->values[1] = color.g;
        e->values[2] = color.b;
        e->values[3] = color.a;
    }
}

void getLightSchemeColor(const std::string& name, int index, dx::Color& color) {
    if (SchemeLight* e = schemeEntry(name, index)) color = entryColor(*e);
}

void registerLightsAndMaterials(script::Registrar& r) {
    const char* l = "light";
    // The registered size of 112 includes the two hidden fields. The property offsets are taken
    // within D3DLIGHT9 and match ScriptLight because the device light is its first member.
    r.valueType(l, sizeof(ScriptLight), asOBJ_POD | asOBJ_APP_CLASS);
    r.behaviour(l, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(lightConstruct), asCALL_CDECL_OBJLAST);
    r.property(l, "int type", offsetof(D3DLIGHT9, Type));
    r.property(l, "color diffuse", offsetof(D3DLIGHT9, Diffuse));
    r.property(l, "color specular", offsetof(D3DLIGHT9, Specular));
    r.property(l, "color ambient", offsetof(D3DLIGHT9, Ambient));
    r.property(l, "vector3 position", offsetof(D3DLIGHT9, Position));
    r.property(l, "vector3 direction", offsetof(D3DLIGHT9, Direction));
    r.property(l, "float range", offsetof(D3DLIGHT9, Range));
    r.property(l, "float falloff", offsetof(D3DLIGHT9, Falloff));
    r.property(l, "float attenuation0", offsetof(D3DLIGHT9, Attenuation0));
    r.property(l, "float attenuation1", offsetof(D3DLIGHT9, Attenuation1));
    r.property(l, "float attenuation2", offsetof(D3DLIGHT9, Attenuation2));
    r.property(l, "float theta", offsetof(D3DLIGHT9, Theta));
    r.property(l, "float phi", offsetof(D3DLIGHT9, Phi));
    r.method(l, "void bind(int)", asFUNCTION(lightBind), asCALL_CDECL_OBJLAST);
    r.function("vector3 getLightPos(int)", asFUNCTION(getLightPos));
    r.function("int getLightEnabled(int)", asFUNCTION(getLightEnabled));
    r.method(l, "void enable(int)", asFUNCTION(lightEnable), asCALL_CDECL_OBJLAST);
    r.method(l, "void loadLightScheme(string& in)", asFUNCTION(lightLoadScheme), asCALL_CDECL_OBJLAST);
    r.function("void setLightSchemePos(string& in,int,vector3& in)", asFUNCTION(setLightSchemePos));
    r.function("void getLightSchemePos(string& in,int,vector3& out)", asFUNCTION(getLightSchemePos));
    r.function("void setLightSchemeColor(string& in,int,color &in)", asFUNCTION(setLightSchemeColor));
    r.function("void getLightSchemeColor(string& in,int,color &out)", asFUNCTION(getLightSchemeColor));

    const char* m = "material";
    // The material is registered as the raw device structure, so its properties are the
    // structure's own offsets.
    r.valueType(m, sizeof(D3DMATERIAL9), asOBJ_POD | asOBJ_APP_CLASS_ALLFLOATS | asOBJ_APP_CLASS);
    r.behaviour(m, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(materialConstruct), asCALL_CDECL_OBJLAST);
    r.property(m, "color diffuse", offsetof(D3DMATERIAL9, Diffuse));
    r.property(m, "color ambient", offsetof(D3DMATERIAL9, Ambient));
    r.property(m, "color specular", offsetof(D3DMATERIAL9, Specular));
    r.property(m, "color emissive", offsetof(D3DMATERIAL9, Emissive));
    r.property(m, "float power", offsetof(D3DMATERIAL9, Power));
    r.method(m, "void setCurrent(int)", asFUNCTION(materialSetCurrent), asCALL_CDECL_OBJLAST);
}

void registerLightingSwitches(script::Registrar& r) {
    r.function("void enableLight(int,int)", asFUNCTION(enableLight));
    r.function("void setGlobalAmbient(color &in)", asFUNCTION(setGlobalAmbient));
    r.function("void setSpecularEnabled(int)", asFUNCTION(setSpecularEnabled));
}

}  // namespace render
