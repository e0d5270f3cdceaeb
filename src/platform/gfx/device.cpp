/*
 * Implements a Direct3D 9 style device over an OpenGL context. createDevice runs init, which
 * checks the GL version and back buffer parameters. init then creates the back buffer and optional
 * depth renderbuffers, plus the framebuffers, vertex array, stream buffers and samplers the device
 * works with. Rendering goes into framebuffer_, whose attachments bindTargets refreshes only after
 * SetRenderTarget or SetDepthStencilSurface set targetsDirty_. Present reads the back buffer
 * through presentFramebuffer_ and blits it, letterboxed and flipped, to the window, or hands it to
 * a frame sink. Calls that change GL state outside the draw path go through cache_ and mark the
 * matching dirty_ group so the draw state is applied again.
 */
#include "platform/gfx/device.h"

#include "platform/gfx/letterbox.h"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstring>

#include "platform/gfx/format.h"
#include "platform/gfx/frame_sink.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/vertex_buffer.h"
#include "platform/gfx/vertex_declaration.h"
#include "platform/os/gl_context.h"

namespace gfx {

// ---- [creation] ----

namespace {

// The colour formats init accepts for a back buffer; any other is refused with
// D3DERR_NOTAVAILABLE.
bool isBackBufferFormat(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8:
        case D3DFMT_R5G6B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A2R10G10B10:
            return true;
        default:
            return false;
    }
}

D3DSURFACE_DESC surfaceDesc(D3DFORMAT format, DWORD usage, uint32_t width, uint32_t height) {
    // Back buffer and automatic depth surfaces are always default-pool; unset fields stay zero.
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.Width = width;
    desc.Height = height;
    return desc;
}

}  // namespace

HRESULT createDevice(os::GlContext& context, const D3DPRESENT_PARAMETERS& params, Device** device,
                     std::string* reason) {
    if (!device) return D3DERR_INVALIDCALL;
    *device = nullptr;
    // On failure the partly initialised device is released; the destructor checks each member
    // before freeing it, so it copes with however far init got.
    auto* created = new Device;
    std::string why;
    const HRESULT result = created->init(context, params, why);
    if (FAILED(result)) {
        created->Release();
        // The caller's reason is appended to, not replaced.
        if (reason) *reason += why;
        return result;
    }
    *device = created;
    return D3D_OK;
}

HRESULT Device::init(os::GlContext& context, const D3DPRESENT_PARAMETERS& params, std::string& reason) {
    context_ = &context;
    params_ = params;
    // epoxy_gl_version gives major * 10 + minor, so a 3.1 context reads as 31 and is reported as
    // "3.1".
    if (epoxy_gl_version() < 33) {
        reason += "OpenGL 3.3 or newer is needed, the driver offers " +
                  std::to_string(epoxy_gl_version() / 10) + "." + std::to_string(epoxy_gl_version() % 10);
        return D3DERR_NOTAVAILABLE;
    }
    if (!isBackBufferFormat(params.BackBufferFormat)) {
        reason += "unsupported back buffer format " + std::to_string(params.BackBufferFormat);
        return D3DERR_NOTAVAILABLE;
    }
    GLint maxSize = 0;
    // Both back buffer dimensions must lie within 1..GL_MAX_RENDERBUFFER_SIZE, since the back
    // buffer is a renderbuffer.
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &maxSize);
    if (params.BackBufferWidth == 0 || params.BackBufferHeight == 0 ||
        params.BackBufferWidth > uint32_t(maxSize) || params.BackBufferHeight > uint32_t(maxSize)) {
        reason += "back buffer size " + std::to_string(params.BackBufferWidth) + "x" +
                  std::to_string(params.BackBufferHeight) + " is outside 1.." + std::to_string(maxSize);
        return D3DERR_INVALIDCALL;
    }
    backBuffer_ = Surface::createRenderbuffer(surfaceDesc(params.BackBufferFormat, D3DUSAGE_RENDERTARGET,
                                                          params.BackBufferWidth, params.BackBufferHeight));
    if (params.EnableAutoDepthStencil) {
        if (!glFormat(params.AutoDepthStencilFormat).depth) {
            reason += "unsupported depth buffer format " + std::to_string(params.AutoDepthStencilFormat);
            return D3DERR_NOTAVAILABLE;
        }
        autoDepth_ =
            Surface::createRenderbuffer(surfaceDesc(params.AutoDepthStencilFormat, D3DUSAGE_DEPTHSTENCIL,
                                                    params.BackBufferWidth, params.BackBufferHeight));
    }
    // The current render target and depth surface hold references of their own besides backBuffer_
    // and autoDepth_, so SetRenderTarget can release the current target without freeing the back
    // buffer.
    renderTarget_ = backBuffer_;
    renderTarget_->AddRef();
    depthSurface_ = autoDepth_;
    if (depthSurface_) depthSurface_->AddRef();

    glGenFramebuffers(1, &framebuffer_);
    glGenFramebuffers(1, &presentFramebuffer_);
    glGenVertexArrays(1, &vertexArray_);
    glGenBuffers(1, &streamBuffer_);
    glGenBuffers(1, &indexStreamBuffer_);
    // One sampler object per entry of samplers_, made in one call; the destructor frees them
    // together when the first is non-zero.
    glGenSamplers(GLsizei(samplers_.size()), samplers_.data());
    anisotropy_ = epoxy_has_gl_extension("GL_EXT_texture_filter_anisotropic") ||
                  epoxy_has_gl_extension("GL_ARB_texture_filter_anisotropic");

    cache_.reset();
    // The back buffer is attached to presentFramebuffer_, which Present reads from; bindTargets
    // then attaches it to framebuffer_ as the current target, and the completeness check below
    // tests framebuffer_.
    cache_.bindDrawFramebuffer(presentFramebuffer_);
    backBuffer_->attach(GL_COLOR_ATTACHMENT0);
    bindTargets();
    if (glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        reason += "the driver cannot render to the back buffer format";
        return D3DERR_NOTAVAILABLE;
    }
    setDefaultStates(state_, autoDepth_ != nullptr);
    fullViewport();
    dirty_.markAll();
    if (context.hasWindow())
        context.setSwapInterval(params.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return D3D_OK;
}

Device::~Device() {
    // Leave nothing of ours bound: another device may live on the same context after this one.
    glUseProgram(0);
    glBindVertexArray(0);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    // Every unit has all three texture targets and its sampler cleared, whichever were used.
    for (int unit = 0; unit < GlCache::kUnits; ++unit) {
        glActiveTexture(GL_TEXTURE0 + unit);
        glBindTexture(GL_TEXTURE_2D, 0);
        glBindTexture(GL_TEXTURE_CUBE_MAP, 0);
        glBindTexture(GL_TEXTURE_3D, 0);
        glBindSampler(GLuint(unit), 0);
    }
    glActiveTexture(GL_TEXTURE0);
    // The device's references to textures, buffers, the declaration and surfaces are dropped
    // before its own GL objects are deleted.
    for (BaseTexture*& texture : state_.textures)
        if (texture) texture->Release();
    if (stream_) stream_->Release();
    if (declaration_) declaration_->Release();
    if (indices_) indices_->Release();
    if (renderTarget_) renderTarget_->Release();
    if (depthSurface_) depthSurface_->Release();
    if (backBuffer_) backBuffer_->Release();
    if (autoDepth_) autoDepth_->Release();
    if (framebuffer_) glDeleteFramebuffers(1, &framebuffer_);
    if (presentFramebuffer_) glDeleteFramebuffers(1, &presentFramebuffer_);
    if (vertexArray_) glDeleteVertexArrays(1, &vertexArray_);
    if (streamBuffer_) glDeleteBuffers(1, &streamBuffer_);
    if (indexStreamBuffer_) glDeleteBuffers(1, &indexStreamBuffer_);
    if (copyReadFramebuffer_) glDeleteFramebuffers(1, &copyReadFramebuffer_);
    if (copyDrawFramebuffer_) glDeleteFramebuffers(1, &copyDrawFramebuffer_);
    if (samplers_[0]) glDeleteSamplers(GLsizei(samplers_.size()), samplers_.data());
}

void Device::invalidateGlState() {
    // Forgets everything the device assumed about the context: the cache, every state group, the
    // target attachments, the vertex layout and the current program are all applied again on the
    // next draw.
    cache_.reset();
    dirty_.markAll();
    targetsDirty_ = true;
    layoutVersion_ = 0;
    program_ = nullptr;
    shaders_.forgetCurrent();
    clipDistances_ = 0xff;  // unknown: applied again on the next draw
}

// ---- [frame] ----

HRESULT Device::BeginScene() {
    // Nested BeginScene calls are refused, as is EndScene without BeginScene.
    if (inScene_) return D3DERR_INVALIDCALL;
    inScene_ = true;
    return D3D_OK;
}

HRESULT Device::EndScene() {
    if (!inScene_) return D3DERR_INVALIDCALL;
    inScene_ = false;
    return D3D_OK;
}

HRESULT Device::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR color, float z,
                      DWORD stencil) {
    // Depth and stencil clears need a depth surface; a stencil clear also needs a format with
    // stencil bits.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !depthSurface_) return D3DERR_INVALIDCALL;
    if ((flags & D3DCLEAR_STENCIL) && !glFormat(depthSurface_->desc().Format).stencil)
        return D3DERR_INVALIDCALL;
    if (count > 0 && !rects) return D3DERR_INVALIDCALL;
    // Binds framebuffer_ and refreshes its attachments first, so the clear reaches the current
    // targets.
    bindTargets();

    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        applyColorWrite();
        cache_.clearColor(color);
        mask |= GL_COLOR_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_ZBUFFER) {
        // OpenGL clears depth only through an open depth mask; the draw state puts ZWRITEENABLE back.
        cache_.depthMask(true);
        dirty_.groups.set(size_t(StateGroup::Depth));
        cache_.clearDepth(std::clamp(z, 0.0f, 1.0f));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (flags & D3DCLEAR_STENCIL) {
        // Opens every stencil bit for the clear; only the low 8 bits of `stencil` are cleared in.
        cache_.stencilMask(0xffffffffu);
        cache_.clearStencil(int(stencil & 0xff));
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    // Flags without any of the three bits clear nothing and still succeed.
    if (!mask) return D3D_OK;
    if (mask & GL_COLOR_BUFFER_BIT) renderTarget_->written();

    // Direct3D clears the viewport only, further limited by the scissor rectangle when the scissor test is
    // on; the scissor box does the same in OpenGL.
    const D3DVIEWPORT9& vp = state_.viewport;
    RECT area{int32_t(vp.X), int32_t(vp.Y), int32_t(vp.X + vp.Width), int32_t(vp.Y + vp.Height)};
    // Example: a 640x480 viewport at 0,0 with scissor 100,100 to 300,200 and the test on gives an
    // area of 100,100 to 300,200.
    if (state_.renderStates[D3DRS_SCISSORTESTENABLE]) {
        area.left = std::max(area.left, scissorRect_.left);
        area.top = std::max(area.top, scissorRect_.top);
        area.right = std::min(area.right, scissorRect_.right);
        area.bottom = std::min(area.bottom, scissorRect_.bottom);
    }
    // The scissor test is forced on to confine each clear; marking the Scissor group makes the
    // next draw restore the Direct3D scissor state.
    cache_.enable(GL_SCISSOR_TEST, true);
    dirty_.groups.set(size_t(StateGroup::Scissor));
    // With no rectangles the area is cleared once, otherwise once per rectangle cut to the area:
    // area 0,0 to 640,480 and rect 600,400 to 700,500 clear 40x80 at 600,400.
    const DWORD pieces = count > 0 ? count : 1;
    for (DWORD i = 0; i < pieces; ++i) {
        RECT piece = area;
        if (count > 0) {
            piece.left = std::max(piece.left, rects[i].x1);
            piece.top = std::max(piece.top, rects[i].y1);
            piece.right = std::min(piece.right, rects[i].x2);
            piece.bottom = std::min(piece.bottom, rects[i].y2);
        }
        // Rectangles that miss the area are skipped rather than cleared empty.
        if (piece.right <= piece.left || piece.bottom <= piece.top) continue;
        cache_.scissor(piece.left, piece.top, piece.right - piece.left, piece.bottom - piece.top);
        glClear(mask);
    }
    return D3D_OK;
}

// ---- [targets and viewport] ----

void Device::bindTargets() {
    // The draw framebuffer is bound on every call; attachments are redone only after a target
    // changed.
    cache_.bindDrawFramebuffer(framebuffer_);
    if (!targetsDirty_) return;
    targetsDirty_ = false;
    renderTarget_->attach(GL_COLOR_ATTACHMENT0);
    // Detaching at the depth-stencil point removes both depth and stencil attachments, so an old
    // depth surface never stays attached when the new one is not attached.
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    // A depth buffer whose sample count differs from the target's would leave the framebuffer incomplete
    // and nothing drawn at all; the target is drawn without depth instead.
    if (depthSurface_ && depthSurface_->samples() == renderTarget_->samples()) {
        // Formats with stencil bits attach at the combined point, others at the depth point only.
        depthSurface_->attach(glFormat(depthSurface_->desc().Format).stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                             : GL_DEPTH_ATTACHMENT);
    }
}

void Device::fullViewport() {
    const D3DSURFACE_DESC& desc = renderTarget_->desc();
    // The viewport covers the whole target with depth range 0..1 and the scissor rectangle matches
    // it; viewportVersion_ is bumped on every viewport change.
    state_.viewport = {0, 0, desc.Width, desc.Height, 0.0f, 1.0f};
    scissorRect_ = {0, 0, int32_t(desc.Width), int32_t(desc.Height)};
    dirty_.viewport = true;
    dirty_.groups.set(size_t(StateGroup::Scissor));
    ++viewportVersion_;
}

HRESULT Device::GetRenderTarget(DWORD index, Surface** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Only target 0 exists; other indices report not found and leave a null surface.
    if (index != 0) return D3DERR_NOTFOUND;
    renderTarget_->AddRef();
    *surface = renderTarget_;
    return D3D_OK;
}

HRESULT Device::SetRenderTarget(DWORD index, Surface* surface) {
    // One colour target: multiple render targets are not offered by this device.
    if (index != 0 || !surface || !(surface->desc().Usage & D3DUSAGE_RENDERTARGET)) return D3DERR_INVALIDCALL;
    // AddRef comes before Release, so setting the current target again does not free it in
    // between.
    surface->AddRef();
    renderTarget_->Release();
    renderTarget_ = surface;
    targetsDirty_ = true;
    // Direct3D resets the viewport and scissor rectangle to the new target's size.
    fullViewport();
    return D3D_OK;
}

HRESULT Device::GetDepthStencilSurface(Surface** surface) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = depthSurface_;
    // With no depth surface the caller gets null and D3DERR_NOTFOUND.
    if (!depthSurface_) return D3DERR_NOTFOUND;
    depthSurface_->AddRef();
    return D3D_OK;
}

HRESULT Device::SetDepthStencilSurface(Surface* surface) {
    // Null is accepted and leaves drawing without depth; a surface whose format has no depth is
    // refused.
    if (surface && !glFormat(surface->desc().Format).depth) return D3DERR_INVALIDCALL;
    if (surface) surface->AddRef();
    if (depthSurface_) depthSurface_->Release();
    depthSurface_ = surface;
    targetsDirty_ = true;
    dirty_.groups.set(size_t(StateGroup::Depth));
    return D3D_OK;
}

HRESULT Device::GetBackBuffer(uint32_t swapChain, uint32_t index, int /*type*/, Surface** surface) {
    // Only swap chain 0 and buffer 0 exist; the type argument is ignored.
    if (!surface || swapChain != 0 || index != 0) return D3DERR_INVALIDCALL;
    backBuffer_->AddRef();
    *surface = backBuffer_;
    return D3D_OK;
}

HRESULT Device::SetViewport(const D3DVIEWPORT9* viewport) {
    if (!viewport) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& desc = renderTarget_->desc();
    // The sum is taken in 64 bits so a large X plus Width cannot wrap past the check; the viewport
    // must lie inside the current render target.
    if (viewport->Width == 0 || viewport->Height == 0 ||
        uint64_t(viewport->X) + viewport->Width > desc.Width ||
        uint64_t(viewport->Y) + viewport->Height > desc.Height)
        return D3DERR_INVALIDCALL;
    state_.viewport = *viewport;
    dirty_.viewport = true;
    ++viewportVersion_;
    return D3D_OK;
}

HRESULT Device::GetViewport(D3DVIEWPORT9* viewport) const {
    if (!viewport) return D3DERR_INVALIDCALL;
    *viewport = state_.viewport;
    return D3D_OK;
}

HRESULT Device::SetScissorRect(const RECT* rect) {
    if (!rect) return D3DERR_INVALIDCALL;
    // Stored as given, without checks; Clear intersects it with the viewport, and draws pick it up
    // through the Scissor group.
    scissorRect_ = *rect;
    dirty_.groups.set(size_t(StateGroup::Scissor));
    return D3D_OK;
}

HRESULT Device::GetScissorRect(RECT* rect) const {
    if (!rect) return D3DERR_INVALIDCALL;
    *rect = scissorRect_;
    return D3D_OK;
}

// ---- [resources] ----

HRESULT Device::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, DWORD usage, D3DFORMAT format,
                              D3DPOOL pool, Texture** texture, void* /*sharedHandle*/) {
    if (!texture) return D3DERR_INVALIDCALL;
    // Render targets and automatically generated chains are created with one level, as Direct3D reports.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) levels = levels == 0 ? 1 : levels;
    *texture = Texture::create(width, height, levels, usage, format, pool);
    return *texture ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::CreateVertexBuffer(uint32_t length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                   VertexBuffer** buffer, void* /*sharedHandle*/) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = VertexBuffer::create(length, usage, fvf, pool);
    return *buffer ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::CreateIndexBuffer(uint32_t length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  IndexBuffer** buffer, void* /*sharedHandle*/) {
    if (!buffer) return D3DERR_INVALIDCALL;
    *buffer = IndexBuffer::create(length, usage, format, pool);
    return *buffer ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements, VertexDeclaration** declaration) {
    if (!declaration) return D3DERR_INVALIDCALL;
    *declaration = VertexDeclaration::create(elements);
    return *declaration ? D3D_OK : D3DERR_INVALIDCALL;
}

bool Device::readRenderTarget(std::vector<uint8_t>& rgba, int& width, int& height) {
    // Makes sure framebuffer_ holds the current target before it is read.
    bindTargets();
    const D3DSURFACE_DESC& desc = renderTarget_->desc();
    width = int(desc.Width);
    height = int(desc.Height);
    rgba.resize(size_t(width) * size_t(height) * 4);
    cache_.bindReadFramebuffer(framebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    // Alignment 1 puts rows exactly width * 4 bytes apart, matching the buffer size above; rows
    // come out top first, since the target's row 0 is its top.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // Any GL error from the read, or one still pending from earlier, makes the result false.
    return glGetError() == GL_NO_ERROR;
}

// ---- [present] ----

HRESULT Device::Present(const RECT* source, const RECT* dest, void* window, const void* dirtyRegion) {
    if (source || dest || window || dirtyRegion) {
        // Unsupported arguments are ignored after one warning per process.
        static bool reported = false;
        if (!reported)
            std::fprintf(stderr, "GFX: Present with rectangles or another window is not supported\n");
        reported = true;
    }
    // Whole-framebuffer operations below must not be clipped or masked by the draw state.
    cache_.enable(GL_SCISSOR_TEST, false);
    // Mask 0xf opens all four colour channels.
    cache_.colorMask(0xf);
    dirty_.groups.set(size_t(StateGroup::Scissor));
    dirty_.groups.set(size_t(StateGroup::ColorWrite));

    // The back buffer is read through its own framebuffer, whatever the current render target is.
    const D3DSURFACE_DESC& desc = backBuffer_->desc();
    const int width = int(desc.Width), height = int(desc.Height);
    cache_.bindReadFramebuffer(presentFramebuffer_);
    glReadBuffer(GL_COLOR_ATTACHMENT0);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    bool ok = true;
    if (context_->hasWindow()) {
        int drawWidth = 0, drawHeight = 0;
        context_->drawableSize(drawWidth, drawHeight);
        // A drawable with no size skips the blit, the sink and the overlay, but still swaps.
        if (drawWidth > 0 && drawHeight > 0) {
            cache_.bindDrawFramebuffer(0);
            // letterbox fits the back buffer into the drawable; where the fit leaves bars, the
            // whole window is first cleared to opaque black.
            const ViewRect view = letterbox(width, height, drawWidth, drawHeight);
            if (view.width != drawWidth || view.height != drawHeight) {
                cache_.clearColor(0xff000000u);
                glClear(GL_COLOR_BUFFER_BIT);
            }
            // The window's row 0 is its bottom row; the back buffer's is its top row.
            glBlitFramebuffer(0, 0, width, height, view.x, view.y + view.height, view.x + view.width, view.y,
                              GL_COLOR_BUFFER_BIT,
                              view.width == width && view.height == height ? GL_NEAREST : GL_LINEAR);
            // The sink reads after the blit and before the overlay, so it gets the picture without
            // the overlay.
            if (sink_) ok = sinkWindow(drawWidth, drawHeight);
            if (windowOverlay_) {
                cache_.bindDrawFramebuffer(0);
                windowOverlay_(drawWidth, drawHeight);
                // The overlay's GL code leaves the context as it found it, but not as the cache knows it.
                invalidateGlState();
            }
        }
        context_->swapBuffers();
    } else {
        if (sink_) {
            // Without a window the back buffer is read straight from presentFramebuffer_ with no
            // flip, its row 0 already being the top.
            readback_.resize(size_t(width) * size_t(height) * 4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readback_.data());
            ok = sink_->writeFrame(readback_.data(), width, height, sinkError_);
        }
        context_->swapBuffers();
    }
    // A failing sink turns into E_FAIL with its message kept in sinkError_; the buffers are
    // swapped regardless.
    return ok ? D3D_OK : E_FAIL;
}

// Hands the sink what the window shows, read back from the window's own framebuffer.
bool Device::sinkWindow(int width, int height) {
    readback_.resize(size_t(width) * size_t(height) * 4);
    cache_.bindReadFramebuffer(0);
    // Reads the default framebuffer's back buffer, which holds the blit just made and not yet
    // swapped.
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, readback_.data());
    const size_t row = size_t(width) * 4;
    std::vector<uint8_t> swap(row);
    // Swaps rows y and height - 1 - y to put the top row first: height 5 swaps 0 with 4 and 1 with
    // 3, leaving row 2 in place.
    for (int y = 0; y < height / 2; ++y) {
        uint8_t* top = readback_.data() + size_t(y) * row;
        uint8_t* bottom = readback_.data() + size_t(height - 1 - y) * row;
        std::memcpy(swap.data(), top, row);
        std::memcpy(top, bottom, row);
        std::memcpy(bottom, swap.data(), row);
    }
    return sink_->writeFrame(readback_.data(), width, height, sinkError_);
}

const char* describeResult(HRESULT result) {
    // Text for each result code listed; any other code reads "Unknown error".
    switch (result) {
        case D3D_OK:
            return "No error occurred.";
        case D3DERR_NOTAVAILABLE:
            return "This device does not support the queried technique.";
        case D3DERR_INVALIDCALL:
            return "Invalid call";
        case D3DERR_OUTOFVIDEOMEMORY:
            return "Out of video memory";
        case D3DERR_NOTFOUND:
            return "Not found";
        case E_OUTOFMEMORY:
            return "Ran out of memory";
        default:
            return "Unknown error";
    }
}

}  // namespace gfx
