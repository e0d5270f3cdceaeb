// The textures step of the script API, in its fixed order: type `texture` and its behaviours, the global
// factories and queries, the `texture` methods, the sampler functions; type `surface`, its factories and
// methods; `volumeTexture`; `cubeTexture`, its factories and methods; the shared registries.
//
// Index: [handles] script values to typed handles; [factories]; [texture methods]; [samplers];
// [surfaces]; [cube and volume textures]; [shared registries]; [registration].

#include "render/textures/texture_api.h"

#include <cstdio>
#include <vector>

#include "data/database.h"
#include "data/printable_text.h"
#include "engine/engine.h"
#include "platform/dx/texture_io.h"
#include "platform/gfx/device.h"
#include "render/render_state.h"
#include "render/textures/cube_texture_handler.h"
#include "render/textures/overlays.h"
#include "render/textures/render_targets.h"
#include "render/textures/render_to.h"
#include "render/textures/texel_access.h"
#include "render/textures/texture_handler.h"
#include "render/textures/volume_texture_handler.h"
#include "script/resource_handle.h"
#include "script/script_host.h"
#include "script/vector_n.h"

namespace render {
namespace {

using script::ResourceHandle;

// ---- [handles] ----

template <class Handle>
ResourceHandle scriptValue(const Handle& handle) {
    // An empty handle gives a default value, which scripts see as an empty texture or surface.
    ResourceHandle value;
    if (!handle.empty()) value.assign(handle);
    return value;
}

// Alpha 0 is not negative, so the overloads without a colour clear to transparent black.
const dx::Color kTransparentBlack{0, 0, 0, 0};

// ---- [factories] ----

ResourceHandle createTextureFromFile(std::string name) {
    // Relative names resolve against the folder of the running script.
    return scriptValue(loadTextureFile(name, false, script::runningScriptDir()));
}
ResourceHandle createTextureFromFileEx(std::string name, int dynamic) {
    return scriptValue(loadTextureFile(name, dynamic != 0, script::runningScriptDir()));
}
ResourceHandle createTexture(int width, int height) {
    // A managed-pool texture of the default format, unlike the render-target factories, which use
    // the default pool.
    gfx::Texture* texture =
        dx::createTexture(uint32_t(width), uint32_t(height), 0, 0, D3DFMT_UNKNOWN, D3DPOOL_MANAGED);
    return scriptValue(texture ? TextureHandle::create(texture) : TextureHandle{});
}
ResourceHandle createRenderTarget(int width, int height) {
    // kAnyFormat maps to D3DFMT_UNKNOWN in createRenderTargetWithFormat, so no retry is made.
    return scriptValue(createRenderTargetWithFormat(width, height, kAnyFormat));
}
ResourceHandle createRenderTargetWithFormatValue(int width, int height, int code) {
    return scriptValue(createRenderTargetWithFormat(width, height, code));
}
ResourceHandle createMipmappedRenderTargetValue(int width, int height) {
    return scriptValue(createMipmappedRenderTarget(width, height));
}
ResourceHandle getCommonRenderTargetWithFormat(int key, int mipmapped, int width, int height, int code) {
    return scriptValue(getCommonRenderTarget(key, mipmapped, width, height, code));
}
ResourceHandle getCommonRenderTargetAnyFormat(int key, int mipmapped, int width, int height) {
    // Matches a pooled entry only if that entry was also created with kAnyFormat.
    return scriptValue(getCommonRenderTarget(key, mipmapped, width, height, kAnyFormat));
}
void getRenderTargetSizeValue(int& width, int& height) {
    getRenderTargetSize(width, height);
}

// ---- [texture methods] ----

void setCurrent(int stage, ResourceHandle* self) {
    // An empty texture leaves the stage's current texture unchanged; removeCurrent is the way to
    // unbind it.
    if (engine.device && !self->empty())
        engine.device->SetTexture(DWORD(stage), self->copyAs<TextureHandle>().get());
}
void removeCurrent(int stage, ResourceHandle*) {
    if (engine.device) engine.device->SetTexture(DWORD(stage), nullptr);
}
void fill(const std::string& scene, const std::string& function, ResourceHandle* self) {
    fillTexture(self->copyAs<TextureHandle>(), scene, function);
}
void getTextureDataMethod(int channel, script::VectorN& values, int& width, int& height,
                          ResourceHandle* self) {
    getTextureData(self->copyAs<TextureHandle>(), channel, values, width, height);
}
void noise(float scale, float octaves, ResourceHandle* self) {
    noiseTexture(self->copyAs<TextureHandle>(), scale, octaves);
}
void blur(float horizontal, float vertical, int edgeMode, ResourceHandle* self) {
    blurTexture(self->copyAs<TextureHandle>(), horizontal, vertical, edgeMode);
}
void renderToTextureClear(const std::string& scene, const std::string& function, ResourceHandle* self) {
    renderToTexture(self->copyAs<TextureHandle>(), scene, function, kTransparentBlack);
}
void renderToTextureColour(const std::string& scene, const std::string& function, const dx::Color& clear,
                           ResourceHandle* self) {
    renderToTexture(self->copyAs<TextureHandle>(), scene, function, clear);
}
void renderOverlayMethod(int x, int y, ResourceHandle* self) {
    renderOverlay(self->copyAs<TextureHandle>(), x, y);
}
// Both ints are accepted for the script signature and ignored.
void renderOverlayForVertexShaderMethod(int, int, ResourceHandle* self) {
    renderOverlayForVertexShader(self->copyAs<TextureHandle>());
}
void renderSupersampleOverlayMethod(int, int, ResourceHandle* self) {
    renderSupersampleOverlayForVertexShader(self->copyAs<TextureHandle>());
}
void renderScaledOverlay(float x, float y, float scale, float, ResourceHandle* self) {
    // Scales both axes by the same value, ignores the fourth float, and shows the whole texture
    // from 0,0 to 1,1.
    renderRegionOverlay(self->copyAs<TextureHandle>(), x, y, scale, scale, 0, 0, 1, 1);
}
void renderRegionOverlayMethod(float x, float y, float sw, float sh, float tu0, float tv0, float tu1,
                               float tv1, ResourceHandle* self) {
    renderRegionOverlay(self->copyAs<TextureHandle>(), x, y, sw, sh, tu0, tv0, tu1, tv1);
}

// StretchRect from `source` (whole, or the given rectangle) into level 0 of `texture`, then both released.
void copyIntoLevelZero(gfx::Surface* source, const RECT* sourceRect, gfx::Texture* texture,
                       D3DTEXTUREFILTERTYPE filter) {
    gfx::Surface* level = nullptr;
    if (texture->GetSurfaceLevel(0, &level) == D3D_OK) {
        engine.device->StretchRect(source, sourceRect, level, nullptr, filter);
        level->Release();
    }
}

void copyFromBackBuffer(ResourceHandle* self) {
    gfx::Texture* texture = self->copyAs<TextureHandle>().get();
    // Copies whatever is render target 0 at the time, not necessarily the back buffer, and
    // stretches it with linear filtering to the texture's level-0 size.
    if (!texture || !engine.device) return;
    gfx::Surface* target = nullptr;
    if (engine.device->GetRenderTarget(0, &target) != D3D_OK) return;
    // The rectangle covers the whole current target, read from its description.
    const RECT whole{0, 0, int32_t(target->desc().Width), int32_t(target->desc().Height)};
    copyIntoLevelZero(target, &whole, texture, D3DTEXF_LINEAR);
    target->Release();
}
// Copies source level 0 into destination level 0 without filtering.
void copyTo(ResourceHandle& destination, ResourceHandle* self) {
    gfx::Texture* source = self->copyAs<TextureHandle>().get();
    gfx::Texture* dest = destination.copyAs<TextureHandle>().get();
    if (!source || !dest || !engine.device) return;
    gfx::Surface* level = nullptr;
    if (source->GetSurfaceLevel(0, &level) != D3D_OK) return;
    copyIntoLevelZero(level, nullptr, dest, D3DTEXF_NONE);
    level->Release();
}
void getSize(int& width, int& height, ResourceHandle* self) {
    gfx::Texture* texture = self->copyAs<TextureHandle>().get();
    D3DSURFACE_DESC desc{};
    // With an empty handle or a failed query, width and height keep the caller's values.
    if (!texture || texture->GetLevelDesc(0, &desc) != D3D_OK) return;
    width = int(desc.Width);
    height = int(desc.Height);
}

// ---- [samplers] ----

void setSamplerState(int sampler, int mode) {
    gfx::Device* device = engine.device;
    if (!device) return;
    // Mode 2 gives anisotropic filtering with a maximum of 7, modes 1 and -1 give linear
    // filtering, and every other mode, 0 included, gives point filtering; the same filter is set
    // for magnification, minification and mip selection.
    DWORD filter = D3DTEXF_POINT;
    if (mode == 2) {
        filter = D3DTEXF_ANISOTROPIC;
        device->SetSamplerState(DWORD(sampler), D3DSAMP_MAXANISOTROPY, 7);
    } else if (mode == 1 || mode == -1) {
        filter = D3DTEXF_LINEAR;
    }
    device->SetSamplerState(DWORD(sampler), D3DSAMP_MAGFILTER, filter);
    device->SetSamplerState(DWORD(sampler), D3DSAMP_MINFILTER, filter);
    device->SetSamplerState(DWORD(sampler), D3DSAMP_MIPFILTER, filter);
}
// The first argument is ignored; only sampler 0 is changed, for both U and V.
void setSamplerRepeatStyle(int, int style) {
    if (!engine.device) return;
    // Style 0 maps to D3DTADDRESS_WRAP (1); any other value is passed straight through as a
    // Direct3D 9 address mode, e.g. 3 clamps.
    const DWORD mode = style == 0 ? DWORD(D3DTADDRESS_WRAP) : DWORD(style);
    engine.device->SetSamplerState(0, D3DSAMP_ADDRESSU, mode);
    engine.device->SetSamplerState(0, D3DSAMP_ADDRESSV, mode);
}

// ---- [surfaces] ----

ResourceHandle createSurfaceRenderTargetValue(int width, int height) {
    return scriptValue(createSurfaceRenderTarget(width, height));
}
ResourceHandle getCommonSurfaceRenderTargetValue(int key, int width, int height) {
    return scriptValue(getCommonSurfaceRenderTarget(key, width, height));
}
ResourceHandle changeRenderTargetValue(const ResourceHandle& surface) {
    // The script gets back the previous target as a surface, and can later pass it in here again
    // to switch back.
    return scriptValue(changeRenderTarget(surface.copyAs<SurfaceHandle>()));
}
void renderToSurfaceClear(const std::string& scene, const std::string& function, ResourceHandle* self) {
    renderToSurface(self->copyAs<SurfaceHandle>(), scene, function, kTransparentBlack);
}
void renderToSurfaceColour(const std::string& scene, const std::string& function, const dx::Color& clear,
                           ResourceHandle* self) {
    renderToSurface(self->copyAs<SurfaceHandle>(), scene, function, clear);
}
// The surface belongs to the handle, and copyIntoLevelZero releases only the level it fetched.
void copyToTexture(ResourceHandle& texture, ResourceHandle* self) {
    gfx::Surface* surface = self->copyAs<SurfaceHandle>().get();
    gfx::Texture* dest = texture.copyAs<TextureHandle>().get();
    if (!surface || !dest || !engine.device) return;
    // The whole surface is stretched with linear filtering into the texture's level-0 size.
    const RECT whole{0, 0, int32_t(surface->desc().Width), int32_t(surface->desc().Height)};
    copyIntoLevelZero(surface, &whole, dest, D3DTEXF_LINEAR);
}

// ---- [cube and volume textures] ----

ResourceHandle createVolumeTextureFromFile(std::string name) {
    return scriptValue(loadVolumeTextureFile(name, script::runningScriptDir()));
}
ResourceHandle createCubeTextureFromFile(std::string name) {
    return scriptValue(loadCubeTextureFile(name, script::runningScriptDir()));
}
// A render-target cube with a mip chain generated from level 0, as renderToFromPosition needs for
// drawing into its faces.
ResourceHandle createCubeTexture(int edge) {
    gfx::CubeTexture* cube = dx::createCubeTexture(
        uint32_t(edge), 0, D3DUSAGE_RENDERTARGET | D3DUSAGE_AUTOGENMIPMAP, D3DFMT_UNKNOWN, D3DPOOL_DEFAULT);
    return scriptValue(cube ? CubeTextureHandle::create(cube) : CubeTextureHandle{});
}
void renderToFromPositionMethod(dx::Vector3 position, float distance, const std::string& scene,
                                const std::string& function, ResourceHandle* self) {
    // The position arrives by value because the script signature passes vector3 by value.
    renderToFromPosition(self->copyAs<CubeTextureHandle>(), position, distance, scene, function);
}
// An empty handle does nothing and prints nothing.
void saveToFile(std::string name, ResourceHandle* self) {
    gfx::CubeTexture* cube = self->copyAs<CubeTextureHandle>().get();
    if (!cube) return;
    // Scripts write only below the demo's write folder, never through a link.
    std::string error;
    std::vector<uint8_t> bytes;
    // Errors from both steps collect in `error`, and a single message below reports whichever step
    // failed.
    if (!engine.database)
        error = name + " (no data store to write through)";
    else if (dx::saveTextureToMemory(dx::D3DXIFF_DDS, cube, bytes, error))
        engine.database->writeDemoFile(name, bytes.data(), bytes.size(), error);
    // Both the name and the error text pass through printableName before printing.
    if (!error.empty())
        std::printf("TEXTURE: cubeTexture.saveToFile [%s] %s\n", data::printableName(name).c_str(),
                    data::printableName(error).c_str());
}

// ---- [shared registries] ----

template <class Handle>
ResourceHandle getShared(const std::map<std::string, Handle>& registry, const std::string& name) {
    // All three registries share this lookup and print the same warning text for an unknown name.
    const auto found = registry.find(name);
    if (found == registry.end()) {
        std::printf("WARNING registerSharedTexture - unknown id: %s\n", data::printableName(name).c_str());
        return {};
    }
    return scriptValue(found->second);
}

// Overwrites any earlier entry of that name; an empty texture is stored as an empty entry, for
// which hasSharedTexture still returns 1.
void setSharedTexture(const std::string& name, const ResourceHandle& texture) {
    renderState.textures.sharedTextures[name] = texture.copyAs<TextureHandle>();
}
ResourceHandle getSharedTexture(const std::string& name) {
    return getShared(renderState.textures.sharedTextures, name);
}
// Tests whether the name is present, even when its stored handle is empty.
int hasSharedTexture(const std::string& name) {
    return renderState.textures.sharedTextures.count(name) ? 1 : 0;
}
void setSharedVolumeTexture(const std::string& name, const ResourceHandle& texture) {
    renderState.textures.sharedVolumeTextures[name] = texture.copyAs<VolumeTextureHandle>();
}
ResourceHandle getSharedVolumeTexture(const std::string& name) {
    return getShared(renderState.textures.sharedVolumeTextures, name);
}
void setSharedCubeTexture(const std::string& name, const ResourceHandle& texture) {
    renderState.textures.sharedCubeTextures[name] = texture.copyAs<CubeTextureHandle>();
}
ResourceHandle getSharedCubeTexture(const std::string& name) {
    return getShared(renderState.textures.sharedCubeTextures, name);
}

// ---- [registration] ----

constexpr asDWORD kMethod = asCALL_CDECL_OBJLAST;

// asCALL_CDECL_OBJLAST makes the script engine pass the object as the last argument, which is why
// each method function takes its ResourceHandle* self last.
void registerTextureType(script::Registrar& r) {
    // The type is registered before any declaration that names it.
    script::registerHandleType(r, "texture");
    r.function("texture createTextureFromFile(string)", asFUNCTION(createTextureFromFile));
    r.function("texture createTextureFromFileEx(string,int)", asFUNCTION(createTextureFromFileEx));
    r.function("texture createTexture(int,int)", asFUNCTION(createTexture));
    r.function("texture createRenderTarget(int,int)", asFUNCTION(createRenderTarget));
    r.function("texture createRenderTargetWithFormat(int,int,int)",
               asFUNCTION(createRenderTargetWithFormatValue));
    r.function("texture createMipmappedRenderTarget(int,int)", asFUNCTION(createMipmappedRenderTargetValue));
    r.function("texture getCommonRenderTargetWithFormat(int,int,int,int,int)",
               asFUNCTION(getCommonRenderTargetWithFormat));
    r.function("texture getCommonRenderTarget(int,int,int,int)", asFUNCTION(getCommonRenderTargetAnyFormat));
    // inout references let the function leave the script's values alone when there is no device or
    // target.
    r.function("void getRenderTargetSize(int &inout,int &inout)", asFUNCTION(getRenderTargetSizeValue));

    const char* t = "texture";
    r.method(t, "void setCurrent(int)", asFUNCTION(setCurrent), kMethod);
    r.method(t, "void removeCurrent(int)", asFUNCTION(removeCurrent), kMethod);
    r.method(t, "void fill(string &in,string &in)", asFUNCTION(fill), kMethod);
    // vectorN is passed inout because getTextureData resizes it; width and height are out.
    r.method(t, "void getTextureData(int,vectorN &inout,int &out,int &out)", asFUNCTION(getTextureDataMethod),
             kMethod);
    r.method(t, "void noise(float,float)", asFUNCTION(noise), kMethod);
    r.method(t, "void blur(float,float,int)", asFUNCTION(blur), kMethod);
    // The two renderToTexture overloads differ only in the clear colour: transparent black, or the
    // one given.
    r.method(t, "void renderToTexture(string &in,string &in)", asFUNCTION(renderToTextureClear), kMethod);
    r.method(t, "void renderToTexture(string &in,string &in,color &in)", asFUNCTION(renderToTextureColour),
             kMethod);
    r.method(t, "void renderOverlay(int,int)", asFUNCTION(renderOverlayMethod), kMethod);
    r.method(t, "void renderOverlayForVertexShader(int,int)", asFUNCTION(renderOverlayForVertexShaderMethod),
             kMethod);
    r.method(t, "void renderSupersampleOverlayForVertexShader(int,int)",
             asFUNCTION(renderSupersampleOverlayMethod), kMethod);
    r.method(t, "void renderScaledOverlay(float,float,float,float)", asFUNCTION(renderScaledOverlay),
             kMethod);
    r.method(t, "void renderRegionOverlay(float,float,float,float,float,float,float,float)",
             asFUNCTION(renderRegionOverlayMethod), kMethod);
    r.method(t, "void copyFromBackBuffer()", asFUNCTION(copyFromBackBuffer), kMethod);
    r.method(t, "void copyTo(texture &inout)", asFUNCTION(copyTo), kMethod);
    r.method(t, "void getSize(int &inout,int &inout)", asFUNCTION(getSize), kMethod);

    r.function("void setSamplerState(int,int)", asFUNCTION(setSamplerState));
    // Both names share one function, so setSamplerLinear takes the same mode values as
    // setSamplerState.
    r.function("void setSamplerLinear(int,int)", asFUNCTION(setSamplerState));
    r.function("void setSamplerRepeatStyle(int,int)", asFUNCTION(setSamplerRepeatStyle));
}

// Runs after registerTextureType because copyToTexture's declaration names `texture`.
void registerSurfaceType(script::Registrar& r) {
    script::registerHandleType(r, "surface");
    r.function("surface createSurfaceRenderTarget(int,int)", asFUNCTION(createSurfaceRenderTargetValue));
    r.function("surface getCommonSurfaceRenderTarget(int,int,int)",
               asFUNCTION(getCommonSurfaceRenderTargetValue));
    // A surface argument that is empty leaves the target as it is and still returns the current
    // one.
    r.function("surface changeRenderTarget(surface& in)", asFUNCTION(changeRenderTargetValue));
    const char* s = "surface";
    r.method(s, "void renderToSurface(string &in,string &in)", asFUNCTION(renderToSurfaceClear), kMethod);
    r.method(s, "void renderToSurface(string &in,string &in,color& in)", asFUNCTION(renderToSurfaceColour),
             kMethod);
    r.method(s, "void copyToTexture(texture &inout)", asFUNCTION(copyToTexture), kMethod);
}

// Each type is registered before the functions declared with it.
void registerCubeAndVolumeTypes(script::Registrar& r) {
    script::registerHandleType(r, "volumeTexture");
    r.function("volumeTexture createVolumeTextureFromFile(string)", asFUNCTION(createVolumeTextureFromFile));
    script::registerHandleType(r, "cubeTexture");
    r.function("cubeTexture createCubeTextureFromFile(string)", asFUNCTION(createCubeTextureFromFile));
    r.function("cubeTexture createCubeTexture(int)", asFUNCTION(createCubeTexture));
    const char* c = "cubeTexture";
    r.method(c, "void renderToFromPosition(vector3,float,string &in,string &in)",
             asFUNCTION(renderToFromPositionMethod), kMethod);
    // Registered only for cubeTexture; textures and volume textures get no saveToFile here.
    r.method(c, "void saveToFile(string)", asFUNCTION(saveToFile), kMethod);
}

// Comes after every type registration, since these declarations name texture, volumeTexture and
// cubeTexture.
void registerSharedRegistries(script::Registrar& r) {
    r.function("void setSharedTexture(string &in,texture &in)", asFUNCTION(setSharedTexture));
    r.function("texture getSharedTexture(string &in)", asFUNCTION(getSharedTexture));
    r.function("int hasSharedTexture(string &in)", asFUNCTION(hasSharedTexture));
    r.function("void setSharedVolumeTexture(string &in,volumeTexture &in)",
               asFUNCTION(setSharedVolumeTexture));
    r.function("volumeTexture getSharedVolumeTexture(string &in)", asFUNCTION(getSharedVolumeTexture));
    r.function("void setSharedCubeTexture(string &in,cubeTexture &in)", asFUNCTION(setSharedCubeTexture));
    r.function("cubeTexture getSharedCubeTexture(string &in)", asFUNCTION(getSharedCubeTexture));
}

}  // namespace

// The order matters: later steps declare functions using types registered by earlier ones.
void registerTextureApi(script::Registrar& r) {
    registerTextureType(r);
    registerSurfaceType(r);
    registerCubeAndVolumeTypes(r);
    registerSharedRegistries(r);
}

}  // namespace render
