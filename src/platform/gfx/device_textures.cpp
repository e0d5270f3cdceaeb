// Textures, render targets and depth surfaces the device creates, and copies between surfaces.

#include <algorithm>

#include "platform/gfx/cube_texture.h"
#include "platform/gfx/device.h"
#include "platform/gfx/format.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/volume_texture.h"

namespace gfx {
namespace {

// Every surface made from this description is a default-pool surface whose usage is fixed by the
// caller as render target or depth stencil.
D3DSURFACE_DESC targetDesc(uint32_t width, uint32_t height, D3DFORMAT format, DWORD usage,
                           D3DMULTISAMPLE_TYPE multisample, DWORD quality) {
    D3DSURFACE_DESC desc{};
    desc.Format = format;
    desc.Type = D3DRTYPE_SURFACE;
    desc.Usage = usage;
    desc.Pool = D3DPOOL_DEFAULT;
    desc.MultiSampleType = multisample;
    desc.MultiSampleQuality = quality;
    desc.Width = width;
    desc.Height = height;
    return desc;
}

// Right and bottom are exclusive and the rectangle must be non-empty: on a 640×480 surface
// {0,0,640,480} passes, {0,0,641,480} and {10,10,10,20} fail.
bool insideSurface(const RECT& r, const D3DSURFACE_DESC& desc) {
    return r.left >= 0 && r.top >= 0 && r.right > r.left && r.bottom > r.top &&
           uint32_t(r.right) <= desc.Width && uint32_t(r.bottom) <= desc.Height;
}

RECT wholeSurface(const D3DSURFACE_DESC& desc) {
    return {0, 0, int32_t(desc.Width), int32_t(desc.Height)};
}

}  // namespace

HRESULT Device::CreateCubeTexture(uint32_t edge, uint32_t levels, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                  CubeTexture** texture, void* /*sharedHandle*/) {
    if (!texture) return D3DERR_INVALIDCALL;
    // A cube used as a render target or depth surface gets one level when asked for 0; other cubes
    // pass 0 on to CubeTexture::create unchanged.
    if (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) levels = levels == 0 ? 1 : levels;
    *texture = CubeTexture::create(edge, levels, usage, format, pool);
    // A null result from create, for any reason, is reported as an invalid call.
    return *texture ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth, uint32_t levels,
                                    DWORD usage, D3DFORMAT format, D3DPOOL pool, VolumeTexture** texture,
                                    void* /*sharedHandle*/) {
    // Volumes are sampled, never drawn into, as in Direct3D 9.
    if (!texture || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL))) return D3DERR_INVALIDCALL;
    *texture = VolumeTexture::create(width, height, depth, levels, usage, format, pool);
    return *texture ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::CreateRenderTarget(uint32_t width, uint32_t height, D3DFORMAT format,
                                   D3DMULTISAMPLE_TYPE multisample, DWORD quality, int32_t lockable,
                                   Surface** surface, void* /*sharedHandle*/) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Depth formats are refused here; they belong to CreateDepthStencilSurface.
    if (glFormat(format).depth) return D3DERR_INVALIDCALL;
    *surface = Surface::createRenderbuffer(
        targetDesc(width, height, format, D3DUSAGE_RENDERTARGET, multisample, quality), lockable != 0);
    return *surface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                          D3DMULTISAMPLE_TYPE multisample, DWORD quality, int32_t /*discard*/,
                                          Surface** surface, void* /*sharedHandle*/) {
    if (!surface) return D3DERR_INVALIDCALL;
    *surface = nullptr;
    // Only depth formats are accepted, and only D3DFMT_D32F_LOCKABLE yields a lockable surface;
    // the discard flag is ignored.
    if (!glFormat(format).depth) return D3DERR_INVALIDCALL;
    *surface = Surface::createRenderbuffer(
        targetDesc(width, height, format, D3DUSAGE_DEPTHSTENCIL, multisample, quality),
        format == D3DFMT_D32F_LOCKABLE);
    return *surface ? D3D_OK : D3DERR_INVALIDCALL;
}

HRESULT Device::StretchRect(Surface* source, const RECT* sourceRect, Surface* dest, const RECT* destRect,
                            D3DTEXTUREFILTERTYPE filter) {
    // Copying a surface onto itself is refused outright, even between disjoint rectangles.
    if (!source || !dest || source == dest) return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& from = source->desc();
    const D3DSURFACE_DESC& to = dest->desc();
    const GlFormat fromFormat = glFormat(from.Format), toFormat = glFormat(to.Format);
    // Compressed formats on either side are refused, and a colour surface cannot be copied to a
    // depth surface or back.
    if (fromFormat.compressed || toFormat.compressed || fromFormat.depth != toFormat.depth)
        return D3DERR_INVALIDCALL;
    const RECT src = sourceRect ? *sourceRect : wholeSurface(from);
    const RECT dst = destRect ? *destRect : wholeSurface(to);
    if (!insideSurface(src, from) || !insideSurface(dst, to)) return D3DERR_INVALIDCALL;
    // Depth copies are whole-surface and unscaled in Direct3D; a multisampled destination cannot be
    // drawn by a copy in OpenGL.
    if (fromFormat.depth && (sourceRect || destRect || from.Width != to.Width || from.Height != to.Height))
        return D3DERR_INVALIDCALL;
    // A multisampled source is allowed, but a multisampled destination is not.
    if (dest->samples()) return D3DERR_INVALIDCALL;

    // The two copy framebuffers are created on first use and reused by every later copy.
    if (!copyReadFramebuffer_) {
        glGenFramebuffers(1, &copyReadFramebuffer_);
        glGenFramebuffers(1, &copyDrawFramebuffer_);
    }
    // Copies ignore the scissor rectangle and the colour write mask; the draw state puts them back.
    cache_.enable(GL_SCISSOR_TEST, false);
    cache_.colorMask(0xf);
    dirty_.groups.set(size_t(StateGroup::Scissor));
    dirty_.groups.set(size_t(StateGroup::ColorWrite));
    // Depth and stencil move together only when both formats have stencil; D24S8 to D24X8, for
    // example, copies depth alone.
    const GLenum attachment = !fromFormat.depth                        ? GL_COLOR_ATTACHMENT0
                              : fromFormat.stencil && toFormat.stencil ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                       : GL_DEPTH_ATTACHMENT;
    const GLbitfield mask = !fromFormat.depth ? GL_COLOR_BUFFER_BIT
                            : attachment == GL_DEPTH_STENCIL_ATTACHMENT
                                ? GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT
                                : GL_DEPTH_BUFFER_BIT;
    // Linear filtering is used only for colour, as OpenGL allows only nearest filtering for depth
    // and stencil blits.
    const GLenum glFilter = filter == D3DTEXF_LINEAR && !fromFormat.depth ? GL_LINEAR : GL_NEAREST;

    // Every surface keeps row 0 at the top, so the rectangles carry over as they are.
    auto blit = [&](GLuint readFbo, const RECT& a, const RECT& b, GLenum blitFilter) {
        cache_.bindReadFramebuffer(readFbo);
        cache_.bindDrawFramebuffer(copyDrawFramebuffer_);
        glBlitFramebuffer(a.left, a.top, a.right, a.bottom, b.left, b.top, b.right, b.bottom, mask,
                          blitFilter);
    };
    cache_.bindReadFramebuffer(copyReadFramebuffer_);
    // Both attachment points are cleared before attaching, so a surface left on the other point by
    // an earlier copy is not read from as well.
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    source->attach(GL_READ_FRAMEBUFFER, attachment);
    if (!fromFormat.depth) glReadBuffer(GL_COLOR_ATTACHMENT0);
    cache_.bindDrawFramebuffer(copyDrawFramebuffer_);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, 0);
    glFramebufferRenderbuffer(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, 0);
    dest->attach(GL_DRAW_FRAMEBUFFER, attachment);
    if (!fromFormat.depth) glDrawBuffer(GL_COLOR_ATTACHMENT0);

    // Compares rectangle extents only; positions may differ.
    const bool sameSize =
        src.right - src.left == dst.right - dst.left && src.bottom - src.top == dst.bottom - dst.top;
    // A 4× source copied 256×256 to 256×256 in the same internal format resolves directly; copied
    // to 128×128, or to another format, it goes through the plain surface.
    if (source->samples() && !(sameSize && fromFormat.internalFormat == toFormat.internalFormat)) {
        // OpenGL resolves samples only into a rectangle of the same size and format: resolve into a
        // plain surface like the source first, then copy that.
        D3DSURFACE_DESC plainDesc = from;
        plainDesc.MultiSampleType = D3DMULTISAMPLE_NONE;
        // The plain surface has the source's full size and format, so the resolve keeps src's
        // coordinates unchanged.
        Surface* plain = Surface::createRenderbuffer(plainDesc);
        // The temporary surface is the only allocation that can fail here, and its failure is
        // reported as out of video memory.
        if (!plain) return D3DERR_OUTOFVIDEOMEMORY;
        GLuint resolveFbo = 0;
        glGenFramebuffers(1, &resolveFbo);
        cache_.bindDrawFramebuffer(resolveFbo);
        plain->attach(GL_DRAW_FRAMEBUFFER, attachment);
        cache_.bindReadFramebuffer(copyReadFramebuffer_);
        // The resolve reads through copyReadFramebuffer_ into the temporary framebuffer with
        // nearest filtering and the same rectangle on both sides, as a resolve requires.
        glBlitFramebuffer(src.left, src.top, src.right, src.bottom, src.left, src.top, src.right, src.bottom,
                          mask, GL_NEAREST);
        cache_.bindReadFramebuffer(resolveFbo);
        if (!fromFormat.depth) glReadBuffer(GL_COLOR_ATTACHMENT0);
        blit(resolveFbo, src, dst, glFilter);
        // The temporary framebuffer is unbound before it is deleted, so the cache does not keep
        // its name bound.
        cache_.bindReadFramebuffer(0);
        glDeleteFramebuffers(1, &resolveFbo);
        plain->Release();
    } else {
        blit(copyReadFramebuffer_, src, dst, glFilter);
    }
    // Reached only after a copy has been issued; every early return above leaves the destination
    // untouched.
    dest->written();
    return D3D_OK;
}

}  // namespace gfx
