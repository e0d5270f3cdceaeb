// The `effect` step of the script API. Index:
//   access        the EffectData of a script value
//   loading       createEffectFromFile, generateProceduralTextureFromFile
//   methods       isValid .. cleanup, in registration order
//   registration

#include "render/effects/effect_api.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "platform/dx/texture_shader.h"
#include "platform/gfx/device.h"
#include "render/effects/effect_handler.h"
#include "render/render_state.h"
#include "render/textures/texture_handle.h"
#include "script/resource_handle.h"
#include "script/script_host.h"
#include "script/vector_n.h"

namespace render {
namespace {

using script::ResourceHandle;

// ---- access ----

EffectData* effectOf(const ResourceHandle* self) {
    // Resolves a script value to its EffectData. A null self, a value holding no EffectDataHandle,
    // an empty handle, or an EffectData whose effect did not compile all give nullptr, so every
    // method below treats them alike: it returns 0 or does nothing.
    const auto* handle = self ? self->as<EffectDataHandle>() : nullptr;
    EffectData* data = handle ? handle->get() : nullptr;
    return data && data->effect ? data : nullptr;
}

dx::EffectHandle parameterOf(EffectData& e, const std::string& name) {
    // The lookup is by name only, at top level (kNoHandle as parent); semantics are not consulted
    // here.
    return e.effect->GetParameterByName(dx::kNoHandle, name);
}

// A parameter a script sets: remembered, so a reloaded version of the file gets the value too.
dx::EffectHandle scriptParameter(EffectData& e, const std::string& name) {
    const dx::EffectHandle p = parameterOf(e, name);
    // A name is recorded only when it resolves, so takeOverFrom never looks for a name this effect
    // lacked, and setting an unknown parameter leaves scriptParams as it was.
    if (p) e.scriptParams.insert(name);
    return p;
}

// ---- loading ----

ResourceHandle createEffectFromFile(std::string name) {
    ResourceHandle value;
    // The name is resolved against the running script's folder. A failed load still gives a value,
    // holding an empty handle, for which isValid returns 0.
    value.assign(loadEffectFile(name, script::runningScriptDir()));
    return value;
}

// The texture shader file is read from the file system, as the effect framework's compiler did, not from
// the data store: from the demo's folder (and the files the demo wrote), never outside it
// (ZorDatabase::readDemoFile). Its #includes are read the same way, beside it. The third argument is not
// used.
ResourceHandle generateProceduralTextureFromFile(std::string file, std::string function, std::string,
                                                 int width, int height) {
    ResourceHandle value;
    // A missing device or data store, or a size outside 1..8192, returns an empty value before any
    // file is read.
    if (!engine.device || !engine.database || width <= 0 || height <= 0 || width > 8192 || height > 8192)
        return value;
    // Backslashes become slashes so the folder split in the include reader, which looks only for
    // '/', sees one separator: "tex\\noise.fx" becomes "tex/noise.fx".
    for (char& c : file)
        if (c == '\\') c = '/';
    std::vector<char> bytes;
    std::string error;
    if (!engine.database->readDemoFile(file, bytes, error)) {
        std::printf("FX: cannot read the texture shader %s\n", data::printableName(error).c_str());
        return value;
    }
    const std::string text(bytes.begin(), bytes.end());
    gfx::Texture* texture = nullptr;
    // A single-level A8R8G8B8 render target in the default pool, so the shader can draw into it.
    if (FAILED(engine.device->CreateTexture(uint32_t(width), uint32_t(height), 1, D3DUSAGE_RENDERTARGET,
                                            D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT, &texture, nullptr)))
        return value;
    std::vector<std::string> errors;
    // The cache is created on first use and shared with effect loading.
    if (!renderState.shaderCache) renderState.shaderCache = std::make_unique<dx::ShaderCache>();
    // The reader captures file by reference and is called only inside fillTextureWithShader below,
    // while file is still alive. Includes resolve beside the shader file: with "tex/noise.fx", the
    // include "common.h" reads "tex/common.h", and a file with no slash reads the name as written.
    const dx::IncludeReader fromFiles = [&file](const std::string& name, std::string& out,
                                                std::string& reason) {
        const size_t slash = file.find_last_of('/');
        std::vector<char> included;
        std::string why;
        if (!engine.database->readDemoFile(
                (slash == std::string::npos ? std::string() : file.substr(0, slash + 1)) + name, included,
                why))
            return reason = why, false;
        out.assign(included.begin(), included.end());
        return true;
    };
    if (!dx::fillTextureWithShader(*engine.device, *texture, text, file, function, fromFiles,
                                   renderState.shaderCache.get(), errors)) {
        for (const std::string& e : errors) std::printf("%s\n", data::printableText(e).c_str());
        // On failure the compile messages are printed and the texture created above is released,
        // since no handle has taken it.
        texture->Release();
        return value;
    }
    // Only on success does the texture go into a TextureHandle, which from then on holds it.
    value.assign(TextureHandle::create(texture));
    return value;
}

// ---- methods ----

int isValid(ResourceHandle* self) {
    return effectOf(self) ? 1 : 0;
}

int validateTechnique(const std::string& name, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    if (!e) return 0;
    // A missing technique gives 0 without ValidateTechnique being called; otherwise the result is
    // 1 only when validation returns D3D_OK.
    const dx::EffectHandle t = e->effect->GetTechniqueByName(name);
    return t && e->effect->ValidateTechnique(t) == D3D_OK ? 1 : 0;
}

int setTechnique(const std::string& name, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    if (!e) return 0;
    // Makes the technique current for the next begin; takeOverFrom also carries it to a reloaded
    // version by name.
    const dx::EffectHandle t = e->effect->GetTechniqueByName(name);
    return t && e->effect->SetTechnique(t) == D3D_OK ? 1 : 0;
}

int begin(uint32_t& passes, int flags, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    // Without an effect this returns 0 and leaves the script's passes untouched; otherwise begin
    // binds the view and the device's world before Begin.
    return e ? e->begin(passes, flags) : 0;
}
int end(ResourceHandle* self) {
    EffectData* e = effectOf(self);
    // Also unbinds the texture parameters set since the last clean-up; endNoCleanup leaves them
    // bound.
    return e ? e->end() : 0;
}
int endNoCleanup(ResourceHandle* self) {
    EffectData* e = effectOf(self);
    return e ? e->endNoCleanup() : 0;
}
int beginPass(uint32_t pass, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    // The pass index is passed on as given, with no range check here.
    return e ? e->beginPass(pass) : 0;
}
int endPass(ResourceHandle* self) {
    EffectData* e = effectOf(self);
    return e ? e->endPass() : 0;
}
int commitChanges(ResourceHandle* self) {
    EffectData* e = effectOf(self);
    return e ? e->commitChanges() : 0;
}

// One setter per script texture type: the handle's kind decides which device object it holds.
template <class Handle>
void setParamTextureOf(std::string name, ResourceHandle texture, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    // The texture value must hold this Handle kind with a live texture. A texture of another kind,
    // an empty one, or an unknown parameter name makes the call do nothing. A successful set is
    // recorded twice: in scriptParams, for reload, and through noteTextureParam, so that end or
    // cleanup can unbind it.
    const Handle* t = texture.as<Handle>();
    if (!e || !t || !t->get()) return;
    const dx::EffectHandle p = scriptParameter(*e, name);
    if (!p) return;
    e->effect->SetTexture(p, t->get());
    e->noteTextureParam(name);
}

void setParamFloat(std::string name, const float& value, ResourceHandle* self) {
    // The name is recorded only when it resolves, and the value is passed straight on.
    if (EffectData* e = effectOf(self)) e->effect->SetFloat(scriptParameter(*e, name), value);
}
void setParamInt(std::string name, const int& value, ResourceHandle* self) {
    if (EffectData* e = effectOf(self)) e->effect->SetInt(scriptParameter(*e, name), value);
}
void setParamVectorN(std::string name, const script::VectorN& v, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    if (!e) return;
    script::VectorN copy = v;
    // All count() floats go as one array to the parameter.
    e->effect->SetFloatArray(scriptParameter(*e, name), copy.data(), uint32_t(copy.count()));
}
void setParamVector(std::string name, const dx::Vector3& v, ResourceHandle* self) {
    // A vector3 becomes a four-component vector with w = 1: (2, 3, 4) is sent as (2, 3, 4, 1).
    const float value[4] = {v.x, v.y, v.z, 1.0f};
    if (EffectData* e = effectOf(self)) e->effect->SetVector(scriptParameter(*e, name), value);
}
// Four floats to a vector; a trailing partial group is dropped.
void setParamVector4Array(std::string name, const script::VectorN& v, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    if (!e) return;
    script::VectorN copy = v;
    // 10 floats give 2 vectors; 3 floats give 0, and then nothing is set and the name is not
    // recorded.
    const uint32_t groups = uint32_t(copy.count()) / 4;
    if (groups) e->effect->SetVectorArray(scriptParameter(*e, name), copy.data(), groups);
}
void setParamColor(std::string name, const dx::Color& c, ResourceHandle* self) {
    // The floats go in r, g, b, a order, unpacked and unscaled, unlike the byte packing used for
    // device colours.
    const float value[4] = {c.r, c.g, c.b, c.a};
    if (EffectData* e = effectOf(self)) e->effect->SetVector(scriptParameter(*e, name), value);
}
void setParamMatrix(std::string name, const dx::Matrix& m, ResourceHandle* self) {
    EffectData* e = effectOf(self);
    if (!e) return;
    D3DMATRIX d;
    // Both are 4×4 float arrays, so a byte copy moves all 16 values.
    std::memcpy(&d.m[0][0], &m.m[0][0], sizeof d.m);
    e->effect->SetMatrix(scriptParameter(*e, name), d);
}
void cleanup(ResourceHandle* self) {
    // Unbinds the recorded textures without ending the effect, for scripts that ended with
    // endNoCleanup.
    if (EffectData* e = effectOf(self)) e->clearTextureParams();
}

}  // namespace

// ---- registration ----

void registerEffectApi(script::Registrar& r) {
    // The type is registered before any signature below names it.
    script::registerHandleType(r, "effect");
    r.function("effect createEffectFromFile(string)", asFUNCTION(createEffectFromFile));
    const char* t = "effect";
    const asDWORD obj = asCALL_CDECL_OBJLAST;
    r.method(t, "int isValid()", asFUNCTION(isValid), obj);
    r.method(t, "int validateTechnique(string &in)", asFUNCTION(validateTechnique), obj);
    r.method(t, "int setTechnique(string &in)", asFUNCTION(setTechnique), obj);
    r.method(t, "int begin(uint &inout,int)", asFUNCTION(begin), obj);
    r.method(t, "int end()", asFUNCTION(end), obj);
    r.method(t, "int endNoCleanup()", asFUNCTION(endNoCleanup), obj);
    r.method(t, "int beginPass(uint)", asFUNCTION(beginPass), obj);
    r.method(t, "int endPass()", asFUNCTION(endPass), obj);
    r.method(t, "int commitChanges()", asFUNCTION(commitChanges), obj);
    r.method(t, "void setParamTexture(string,texture)", asFUNCTION(setParamTextureOf<TextureHandle>), obj);
    // Cube and volume texture parameters take the script types of those textures when they exist.
    if (r.engine()->GetTypeInfoByName("cubeTexture"))
        r.method(t, "void setParamCubeTexture(string,cubeTexture)",
                 asFUNCTION(setParamTextureOf<CubeTextureHandle>), obj);
    if (r.engine()->GetTypeInfoByName("volumeTexture"))
        r.method(t, "void setParamVolumeTexture(string,volumeTexture)",
                 asFUNCTION(setParamTextureOf<VolumeTextureHandle>), obj);
    r.method(t, "void setParamFloat(string,float &in)", asFUNCTION(setParamFloat), obj);
    r.method(t, "void setParamInt(string,int &in)", asFUNCTION(setParamInt), obj);
    r.method(t, "void setParamVectorN(string,vectorN &in)", asFUNCTION(setParamVectorN), obj);
    r.method(t, "void setParamVector(string,vector3 &in)", asFUNCTION(setParamVector), obj);
    r.method(t, "void setParamVector4Array(string,vectorN &in)", asFUNCTION(setParamVector4Array), obj);
    r.method(t, "void setParamColor(string,color &in)", asFUNCTION(setParamColor), obj);
    r.method(t, "void setParamMatrix(string,matrix4 &in)", asFUNCTION(setParamMatrix), obj);
    r.method(t, "void cleanup()", asFUNCTION(cleanup), obj);
    // Registered last; its signature uses the texture type, which must already be known to the
    // engine.
    r.function("texture generateProceduralTextureFromFile(string,string,string,int,int)",
               asFUNCTION(generateProceduralTextureFromFile));
}

}  // namespace render
