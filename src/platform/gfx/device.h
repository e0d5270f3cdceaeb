#pragma once
// The device: Direct3D 9 semantics over OpenGL 3.3 core.
//
// Callers use it like the Direct3D device it stands for (same method names, state values and results).
// Underneath, all state lives in one DeviceState record; setters store and mark dirty, and draws and
// clears apply what changed through a shadow cache of OpenGL bindings. Fixed-function drawing runs
// generated GLSL chosen by an FfpKey.
//
// The back buffer is a framebuffer object with row 0 at the top, like Direct3D's memory layout, so
// textures, render targets and read-backs agree without flipping; `Present` copies it to the window (with
// the flip the window needs) and hands it to the frame sink.
//
// Sections of device.cpp: [creation] [frame] [targets and viewport] [resources] [present];
// device_state.cpp: [render states] [samplers] [stages] [transforms] [lights and material];
// device_draw.cpp: [apply] [draw]; device_shaders.cpp: the programmable stages.

#include <epoxy/gl.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/gfx/d3d_types.h"
#include "platform/gfx/draw_log.h"
#include "platform/gfx/ffp_program.h"
#include "platform/gfx/gl_cache.h"
#include "platform/gfx/resource.h"
#include "platform/gfx/shader_pipeline.h"
#include "platform/gfx/state.h"

namespace os {
class GlContext;
}

namespace gfx {

class BaseTexture;
class CubeTexture;
class FrameSink;
class IndexBuffer;
class Surface;
class Texture;
class VolumeTexture;
class VertexBuffer;
class VertexDeclaration;
struct D3DVERTEXELEMENT9;

class Device : public Resource {
public:
    // ---- frame ----
    HRESULT BeginScene();
    HRESULT EndScene();
    // Clears the viewport (or the given rectangles inside it) of the current targets.
    HRESULT Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z, DWORD stencil);
    // Shows the back buffer; the rectangles, window override and dirty region are not supported and must
    // be null.
    HRESULT Present(const RECT* source, const RECT* dest, void* window, const void* dirtyRegion);

    // ---- state ----
    HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value);
    HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) const;
    HRESULT SetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD value);
    HRESULT GetSamplerState(DWORD sampler, D3DSAMPLERSTATETYPE type, DWORD* value) const;
    HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value);
    HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) const;
    HRESULT SetTexture(DWORD sampler, BaseTexture* texture);
    HRESULT GetTexture(DWORD sampler, BaseTexture** texture) const;
    HRESULT SetTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
    HRESULT GetTransform(D3DTRANSFORMSTATETYPE type, D3DMATRIX* matrix) const;
    HRESULT MultiplyTransform(D3DTRANSFORMSTATETYPE type, const D3DMATRIX* matrix);
    // The vertex layout: an FVF, or a declaration (each replaces the other, as in Direct3D).
    HRESULT SetFVF(DWORD fvf);
    HRESULT GetFVF(DWORD* fvf) const;
    HRESULT SetVertexDeclaration(VertexDeclaration* declaration);
    HRESULT GetVertexDeclaration(VertexDeclaration** declaration);
    HRESULT SetMaterial(const D3DMATERIAL9* material);
    HRESULT GetMaterial(D3DMATERIAL9* material) const;
    HRESULT SetLight(DWORD index, const D3DLIGHT9* light);
    HRESULT GetLight(DWORD index, D3DLIGHT9* light) const;
    HRESULT LightEnable(DWORD index, int32_t enable);
    HRESULT GetLightEnable(DWORD index, int32_t* enable) const;
    HRESULT SetClipPlane(DWORD index, const float* plane);
    HRESULT GetClipPlane(DWORD index, float* plane) const;
    HRESULT SetSoftwareVertexProcessing(int32_t software);
    int32_t GetSoftwareVertexProcessing() const { return state_.softwareVertexProcessing; }

    // ---- drawing ----
    HRESULT DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                            uint32_t stride);
    HRESULT DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount,
                                   uint32_t primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                   const void* vertices, uint32_t stride);
    // From stream 0, starting at vertex `startVertex`.
    HRESULT DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount);
    // From stream 0 through the index buffer; every index is offset by `baseVertex`.
    HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t minIndex,
                                 uint32_t vertexCount, uint32_t startIndex, uint32_t primitiveCount);
    // One vertex stream: stream 0 (the fixed-function pipeline reads a single stream).
    HRESULT SetStreamSource(uint32_t stream, VertexBuffer* buffer, uint32_t offset, uint32_t stride);
    HRESULT GetStreamSource(uint32_t stream, VertexBuffer** buffer, uint32_t* offset, uint32_t* stride);
    HRESULT SetIndices(IndexBuffer* buffer);
    HRESULT GetIndices(IndexBuffer** buffer);

    // ---- shaders (device_shaders.cpp) ----
    // Shaders come translated (platform/dx); creation compiles the GLSL and appends the driver's message
    // to `error` when it is refused.
    HRESULT CreateVertexShader(const ShaderCode& code, VertexShader** shader, std::string* error = nullptr);
    HRESULT CreatePixelShader(const ShaderCode& code, PixelShader** shader, std::string* error = nullptr);
    // Null selects the fixed-function stage; the other stage may stay a shader.
    HRESULT SetVertexShader(VertexShader* shader);
    HRESULT GetVertexShader(VertexShader** shader);
    HRESULT SetPixelShader(PixelShader* shader);
    HRESULT GetPixelShader(PixelShader** shader);
    HRESULT SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count);
    HRESULT SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    HRESULT SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    HRESULT SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count);
    HRESULT SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count);
    HRESULT SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count);
    HRESULT GetVertexShaderConstantF(uint32_t start, float* data, uint32_t count) const;
    HRESULT GetPixelShaderConstantF(uint32_t start, float* data, uint32_t count) const;

    // ---- targets and viewport ----
    HRESULT GetRenderTarget(DWORD index, Surface** surface);
    HRESULT SetRenderTarget(DWORD index, Surface* surface);
    HRESULT GetDepthStencilSurface(Surface** surface);
    HRESULT SetDepthStencilSurface(Surface* surface);
    HRESULT GetBackBuffer(uint32_t swapChain, uint32_t index, int type, Surface** surface);
    HRESULT SetViewport(const D3DVIEWPORT9* viewport);
    HRESULT GetViewport(D3DVIEWPORT9* viewport) const;
    HRESULT SetScissorRect(const RECT* rect);
    HRESULT GetScissorRect(RECT* rect) const;
    // (device_textures.cpp) Copies a rectangle of one surface into a rectangle of another, scaling with
    // D3DTEXF_NONE/POINT (nearest) or LINEAR; null rectangles mean whole surfaces. A multisampled source
    // is resolved. Depth surfaces copy whole, to a depth surface of the same size.
    HRESULT StretchRect(Surface* source, const RECT* sourceRect, Surface* dest, const RECT* destRect,
                        D3DTEXTUREFILTERTYPE filter);

    // ---- resources ----
    HRESULT CreateTexture(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                          D3DPOOL pool, Texture** texture, void* sharedHandle);
    // (device_textures.cpp)
    HRESULT CreateCubeTexture(uint32_t edge, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              CubeTexture** texture, void* sharedHandle);
    HRESULT CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels, DWORD usage,
                                D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture, void* sharedHandle);
    HRESULT CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format,
                               D3DMULTISAMPLE_TYPE multisample, DWORD quality, int32_t lockable,
                               Surface** surface, void* sharedHandle);
    HRESULT CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                      D3DMULTISAMPLE_TYPE multisample, DWORD quality, int32_t discard,
                                      Surface** surface, void* sharedHandle);
    HRESULT CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool, VertexBuffer** buffer,
                               void* sharedHandle);
    HRESULT CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                              IndexBuffer** buffer, void* sharedHandle);
    HRESULT CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration** declaration);

    // ---- platform side (no Direct3D counterpart) ----
    // Frames presented from now on also go to `sink` (null: none). The device does not own it.
    void setFrameSink(FrameSink* sink) { sink_ = sink; }
    FrameSink* frameSink() const { return sink_; }
    // Drawn over each presented frame in the window only, after the frame went to the sink (so
    // screenshots and renders never show it), with the window's framebuffer bound and its size given.
    // Empty: nothing (the default, and what a hidden overlay leaves).
    void setWindowOverlay(std::function<void(int width, int height)> overlay) {
        windowOverlay_ = std::move(overlay);
    }
    // The reason the sink last refused a frame; empty while all went well.
    const std::string& sinkError() const { return sinkError_; }
    // Call after foreign OpenGL code ran on the context: every binding and state is applied again.
    void invalidateGlState();
    // Render target 0 as RGBA rows, top row first.
    bool readRenderTarget(std::vector<uint8_t>& rgba, int& width, int& height);
    const D3DPRESENT_PARAMETERS& presentParameters() const { return params_; }
    const DeviceState& state() const { return state_; }
    size_t programCount() const { return programs_.size(); }
    // Every draw from now on is also appended to `log` (null: none). The device does not own it.
    void setDrawLog(DrawLog* log) { drawLog_ = log; }
    // The last draw's failure (a program the driver rejected); empty normally.
    const std::string& lastDrawError() const { return drawError_; }

private:
    friend HRESULT createDevice(os::GlContext&, const D3DPRESENT_PARAMETERS&, Device**, std::string*);
    Device() = default;
    ~Device() override;

    HRESULT init(os::GlContext& context, const D3DPRESENT_PARAMETERS& params, std::string& reason);
    void bindTargets();
    void fullViewport();
    void applyState();
    void applyDepth();
    void applyCull();
    void applyBlend();
    void applyColorWrite();
    void applyScissor();
    void applyRaster();
    void applyStencil();
    void applyClipDistances(uint8_t planes);
    // Everything a draw needs before its vertices: state, program, vertex array.
    bool prepareDraw();
    // Points the vertex attributes at `buffer` from byte `offset` on (a layout is rebuilt only when the
    // format, stride, buffer or offset changed).
    void bindVertices(GLuint buffer, uint32_t offset, uint32_t stride);
    void applySampler(int slot);
    void applyTextures();
    bool prepareProgram();
    void uploadChangedTransforms();
    void setupVertexLayout(uint32_t stride, uint32_t offset);
    // Two bits per stage: the TextureKind of its texture, 0 when none.
    uint32_t boundTextureMask() const;
    // Regenerates stale automatic mip chains of the bound textures; notes that the targets get drawn.
    void prepareTextures();
    // Framebuffers of StretchRect, made on first use.
    GLuint copyReadFramebuffer_ = 0, copyDrawFramebuffer_ = 0;
    bool sinkWindow(int width, int height);
    bool prepareShaderProgram();
    bool linkShaderProgram(ShaderProgram& program, const FfpKey& key, std::string& error);
    void uploadShaderConstants();
    void bindShaderVertices(GLuint buffer, uint32_t offset, uint32_t stride);

    os::GlContext* context_ = nullptr;
    D3DPRESENT_PARAMETERS params_{};
    DeviceState state_;
    DirtyState dirty_;
    GlCache cache_;
    FfpProgramCache programs_;
    RECT scissorRect_{};
    bool inScene_ = false;

    Surface* backBuffer_ = nullptr;
    Surface* autoDepth_ = nullptr;
    Surface* renderTarget_ = nullptr;  // holds a reference
    Surface* depthSurface_ = nullptr;  // holds a reference; may be null
    bool targetsDirty_ = true;
    GLuint framebuffer_ = 0;         // the current targets
    GLuint presentFramebuffer_ = 0;  // the back buffer alone, read by Present
    GLuint vertexArray_ = 0;
    GLuint streamBuffer_ = 0;
    GLuint indexStreamBuffer_ = 0;    // indices of DrawIndexedPrimitiveUP
    VertexBuffer* stream_ = nullptr;  // holds a reference
    uint32_t streamOffset_ = 0, streamStride_ = 0;
    IndexBuffer* indices_ = nullptr;  // holds a reference
    uint8_t clipDistances_ = 0;       // the GL_CLIP_DISTANCEi switched on
    std::array<GLuint, kSamplerCount> samplers_{};
    bool anisotropy_ = false;

    // The vertex layout last set up, and the program of the last draw with its key.
    // The vertex layout of SetFVF or SetVertexDeclaration, and a count of its changes.
    VertexDeclaration* declaration_ = nullptr;  // holds a reference
    FvfLayout vertexLayout_;
    uint64_t vertexLayoutVersion_ = 1;
    uint64_t layoutVersion_ = 0;  // the vertex layout the attribute pointers were set up for
    uint32_t layoutStride_ = 0, layoutOffset_ = 0;
    GLuint layoutBuffer_ = 0;
    FfpKey lastKey_;
    uint64_t keyLayoutVersion_ = 0;
    uint32_t keyTextures_ = 0;
    FfpProgram* program_ = nullptr;
    // Versions of the uniform groups, compared with what each program last received. The transforms are
    // four groups: a draw that only moves the world (a render block, a mesh per object) re-sends the
    // world-view alone.
    uint64_t worldViewVersion_ = 1, projectionVersion_ = 1, textureMatrixVersion_ = 1, clipPlaneVersion_ = 1;
    uint64_t viewportVersion_ = 1, factorVersion_ = 1, lightingVersion_ = 1, fogVersion_ = 1;

    ShaderPipeline shaders_;

    void logDraw(DrawRecord::Source source, D3DPRIMITIVETYPE type, uint32_t primitiveCount, uint32_t start,
                 const void* vertices, uint32_t vertexBytes, uint32_t stride);
    DrawLog* drawLog_ = nullptr;

    FrameSink* sink_ = nullptr;
    std::function<void(int, int)> windowOverlay_;
    std::string sinkError_;
    std::string drawError_;
    std::vector<uint8_t> readback_;
};

// Creates the device on `context` (which stays current and outlives the device). On failure returns the
// Direct3D-style result and, when `reason` is given, appends what went wrong.
HRESULT createDevice(os::GlContext& context, const D3DPRESENT_PARAMETERS& params, Device** device,
                     std::string* reason = nullptr);

// A readable description of a result code, as the DirectX error library gives for device failures.
const char* describeResult(HRESULT result);

}  // namespace gfx
