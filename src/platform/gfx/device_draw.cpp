// Applying the stored state to OpenGL, and drawing.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/ffp_key.h"
#include "platform/gfx/ffp_uniforms.h"
#include "platform/gfx/format.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/vertex_buffer.h"
#include "platform/gfx/vertex_declaration.h"

namespace gfx {
namespace {

// D3DCMP_NEVER..ALWAYS (1..8) and GL_NEVER..GL_ALWAYS run in the same order.
GLenum glCompare(DWORD func) {
    // Values outside 1..8, zero included, fall back to GL_ALWAYS so the test passes; inside the
    // range the offset carries over, e.g. the second value maps to GL_NEVER + 1.
    return func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? GL_NEVER + (func - 1) : GL_ALWAYS;
}

// BLENDFACTOR reads the constant colour that applyBlend hands to cache_.blendColor; any unknown
// value, the BOTH* values included, becomes GL_ONE.
GLenum glBlendFactor(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO:
            return GL_ZERO;
        case D3DBLEND_ONE:
            return GL_ONE;
        case D3DBLEND_SRCCOLOR:
            return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR:
            return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA:
            return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA:
            return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA:
            return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA:
            return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR:
            return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR:
            return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT:
            return GL_SRC_ALPHA_SATURATE;
        case D3DBLEND_BLENDFACTOR:
            return GL_CONSTANT_COLOR;
        case D3DBLEND_INVBLENDFACTOR:
            return GL_ONE_MINUS_CONSTANT_COLOR;
        default:
            return GL_ONE;
    }
}

// ADD and any unknown operation both give GL_FUNC_ADD.
GLenum glBlendEquation(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT:
            return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT:
            return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN:
            return GL_MIN;
        case D3DBLENDOP_MAX:
            return GL_MAX;
        default:
            return GL_FUNC_ADD;
    }
}

// The pair of factors for one source/destination setting; the BOTH* values set both at once.
void blendPair(DWORD src, DWORD dst, GLenum& glSrc, GLenum& glDst) {
    // In these two branches the destination setting is ignored: a BOTH* value in the source slot
    // decides both factors.
    if (src == D3DBLEND_BOTHSRCALPHA) {
        glSrc = GL_SRC_ALPHA;
        glDst = GL_ONE_MINUS_SRC_ALPHA;
    } else if (src == D3DBLEND_BOTHINVSRCALPHA) {
        glSrc = GL_ONE_MINUS_SRC_ALPHA;
        glDst = GL_SRC_ALPHA;
    } else {
        glSrc = glBlendFactor(src);
        glDst = glBlendFactor(dst);
    }
}

// WRAP and any unknown mode repeat; BORDER samples the border colour that applySampler writes into
// the same sampler object.
GLint glAddress(DWORD address) {
    switch (address) {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE:
            return GL_MIRROR_CLAMP_TO_EDGE;
        default:
            return GL_REPEAT;
    }
}

// Example: min LINEAR with mip POINT gives GL_LINEAR_MIPMAP_NEAREST; any mip filter other than
// NONE or POINT interpolates between levels.
GLint glMinFilter(DWORD minFilter, DWORD mipFilter) {
    // Every min filter other than point or none, anisotropic included, counts as linear.
    const bool linear = minFilter != D3DTEXF_POINT && minFilter != D3DTEXF_NONE;
    switch (mipFilter) {
        case D3DTEXF_NONE:
            return linear ? GL_LINEAR : GL_NEAREST;
        case D3DTEXF_POINT:
            return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        default:
            return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

// D3DCOLOR packs alpha in the top byte, then red, green and blue; e.g. 0x80FF0000 gives red 1.0,
// green 0, blue 0 and alpha 128/255, about 0.502.
void colorToFloats(D3DCOLOR color, float out[4]) {
    out[0] = float((color >> 16) & 0xff) / 255.0f;
    out[1] = float((color >> 8) & 0xff) / 255.0f;
    out[2] = float(color & 0xff) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

// Example: 10 triangles need 30 vertices as a list but 12 as a strip or fan; an unknown type gives
// 0, which each draw entry point rejects before drawing.
uint32_t vertexCount(D3DPRIMITIVETYPE type, uint32_t primitives) {
    switch (type) {
        case D3DPT_POINTLIST:
            return primitives;
        case D3DPT_LINELIST:
            return primitives * 2;
        case D3DPT_LINESTRIP:
            return primitives + 1;
        case D3DPT_TRIANGLELIST:
            return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN:
            return primitives + 2;
        default:
            return 0;
    }
}

// Unknown types end up as GL_TRIANGLE_FAN, but vertexCount gives them 0 first, so no draw reaches
// this with one.
GLenum glPrimitive(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST:
            return GL_POINTS;
        case D3DPT_LINELIST:
            return GL_LINES;
        case D3DPT_LINESTRIP:
            return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST:
            return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP:
            return GL_TRIANGLE_STRIP;
        default:
            return GL_TRIANGLE_FAN;
    }
}

// Fixed attribute locations for fixed-function vertices; setupVertexLayout disables locations
// 0..kAttributeCount-1 and puts texture coordinate set n at kTexCoord0 + n.
enum AttributeLocation : GLuint {
    kPosition = 0,
    kBlendWeights = 1,
    kNormal = 2,
    kPointSize = 3,
    kDiffuse = 4,
    kSpecular = 5,
    kTexCoord0 = 6,
    kBlendIndices = 14,
    kAttributeCount = 15,
};

// The saturating INCRSAT/DECRSAT map to GL_INCR/GL_DECR, which clamp, while INCR/DECR map to the
// wrapping ops; KEEP and unknown values keep the stored value.
GLenum glStencilOp(DWORD op) {
    switch (op) {
        case D3DSTENCILOP_ZERO:
            return GL_ZERO;
        case D3DSTENCILOP_REPLACE:
            return GL_REPLACE;
        case D3DSTENCILOP_INCRSAT:
            return GL_INCR;
        case D3DSTENCILOP_DECRSAT:
            return GL_DECR;
        case D3DSTENCILOP_INVERT:
            return GL_INVERT;
        case D3DSTENCILOP_INCR:
            return GL_INCR_WRAP;
        case D3DSTENCILOP_DECR:
            return GL_DECR_WRAP;
        default:
            return GL_KEEP;
    }
}

// Depth bits of a depth format: Direct3D's depth bias is in depth units, OpenGL's offset units in steps of
// the buffer's resolution.
int depthBits(D3DFORMAT format) {
    // Every format not listed, unknown ones included, counts as 24 bits.
    switch (format) {
        case D3DFMT_D16:
        case D3DFMT_D16_LOCKABLE:
        case D3DFMT_D15S1:
            return 16;
        default:
            return 24;
    }
}

// Indices of a user index array: the largest one, to check that the vertices reach it.
uint32_t highestIndex(const void* indices, D3DFORMAT format, uint32_t count) {
    uint32_t highest = 0;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t index;
        // Anything other than INDEX16 is read as 32-bit; the caller rejects other formats before
        // calling.
        if (format == D3DFMT_INDEX16) {
            uint16_t value;
            // memcpy reads each index without requiring the caller's array to be aligned for the
            // index type.
            std::memcpy(&value, static_cast<const uint8_t*>(indices) + size_t(i) * 2, 2);
            index = value;
        } else {
            std::memcpy(&index, static_cast<const uint8_t*>(indices) + size_t(i) * 4, 4);
        }
        highest = std::max(highest, index);
    }
    return highest;
}

// Says once per feature that the pipeline does not emulate something a draw asks for, and goes on.
void reportUnemulated(const DeviceState& state) {
    // Function-local statics, so each message prints at most once per process, whichever device
    // draws.
    static bool pointSprites = false, wBuffer = false;
    auto once = [](bool& said, const char* what) {
        if (!said) std::fprintf(stderr, "GFX: %s is not emulated; drawing without it\n", what);
        said = true;
    };
    const auto& rs = state.renderStates;
    if (rs[D3DRS_POINTSPRITEENABLE] || rs[D3DRS_POINTSCALEENABLE])
        once(pointSprites, "point sprites and point scaling");
    // applyDepth treats USEW like any value other than FALSE, so such draws still test ordinary
    // depth.
    if (rs[D3DRS_ZENABLE] == D3DZB_USEW) once(wBuffer, "the w-buffer (depth is tested as z)");
}

}  // namespace

// ---- [apply] ----

void Device::applyDepth() {
    const auto& rs = state_.renderStates;
    // Without a depth buffer nothing is tested or written, whatever the states say.
    const bool test = depthSurface_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    // OpenGL writes no depth while GL_DEPTH_TEST is off, so the mask and function set below cannot
    // cause writes without a depth buffer.
    cache_.enable(GL_DEPTH_TEST, test);
    cache_.depthMask(rs[D3DRS_ZWRITEENABLE] != 0);
    cache_.depthFunc(glCompare(rs[D3DRS_ZFUNC]));
}

void Device::applyCull() {
    // The back buffer keeps Direct3D's row order (y down), so a triangle that Direct3D sees clockwise on
    // screen is counter-clockwise in OpenGL's window coordinates: D3DCULL_CW culls OpenGL's CCW faces.
    // The two-sided stencil reads the front face too, so it follows.
    dirty_.groups.set(size_t(StateGroup::Stencil));
    // Marking Stencil dirty works only because applyState runs applyStencil after applyCull and
    // clears both flags after both have run.
    switch (state_.renderStates[D3DRS_CULLMODE]) {
        // Direct3D's clockwise faces are OpenGL's counter-clockwise ones here; making GL_CW the
        // front face turns them into back faces, which GL_BACK culls.
        case D3DCULL_CW:
            cache_.enable(GL_CULL_FACE, true);
            // The second argument is the front face that applyStencil's face mapping relies on.
            cache_.cullFace(GL_BACK, GL_CW);
            break;
        // Direct3D's counter-clockwise faces are OpenGL's clockwise ones; with GL_CCW as front
        // they are back faces.
        case D3DCULL_CCW:
            cache_.enable(GL_CULL_FACE, true);
            cache_.cullFace(GL_BACK, GL_CCW);
            break;
        // NONE and unknown values disable culling, but the front face still returns to GL_CCW so
        // applyStencil has a fixed reference.
        default:
            cache_.enable(GL_CULL_FACE, false);
            cache_.cullFace(GL_BACK, GL_CCW);
    }
}

void Device::applyRaster() {
    const auto& rs = state_.renderStates;
    // SOLID and any unknown fill mode fill.
    const DWORD fill = rs[D3DRS_FILLMODE];
    glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                     : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                 : GL_FILL);
    // Float-valued render states hold the float's raw bits in a DWORD; bit_cast recovers the value
    // without conversion.
    const float bias = std::bit_cast<float>(rs[D3DRS_DEPTHBIAS]);
    const float slope = std::bit_cast<float>(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    const bool offset = bias != 0.0f || slope != 0.0f;
    // All three modes follow one switch, so point and wireframe fill get the same offset as solid.
    for (GLenum mode : {GL_POLYGON_OFFSET_FILL, GL_POLYGON_OFFSET_LINE, GL_POLYGON_OFFSET_POINT})
        offset ? glEnable(mode) : glDisable(mode);
    if (offset) {
        // Without a depth surface the units are worked out as for 24 bits.
        const int bits = depthSurface_ ? depthBits(depthSurface_->desc().Format) : 24;
        // Example: a bias of 0.0001 on a 16-bit buffer gives 0.0001 × 65536, about 6.55 units,
        // which OpenGL scales back by the buffer's resolution; the slope passes through as the
        // factor.
        glPolygonOffset(slope, bias * float(1u << bits));
    }
    // Vertices may carry their own point size.
    glEnable(GL_PROGRAM_POINT_SIZE);
}

void Device::applyStencil() {
    const auto& rs = state_.renderStates;
    // The test needs a depth surface whose format has stencil bits as well as STENCILENABLE.
    const bool on =
        depthSurface_ && glFormat(depthSurface_->desc().Format).stencil && rs[D3DRS_STENCILENABLE];
    cache_.enable(GL_STENCIL_TEST, on);
    // While the test is off nothing more is sent; the next pass that turns it on sends every
    // setting again.
    if (!on) return;
    // Direct3D's clockwise faces are OpenGL's counter-clockwise ones here (see applyCull); which of
    // OpenGL's front and back that is depends on the front face the cull mode chose.
    const GLenum clockwise = rs[D3DRS_CULLMODE] == D3DCULL_CW ? GL_BACK : GL_FRONT;
    const GLenum counter = clockwise == GL_FRONT ? GL_BACK : GL_FRONT;
    const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
    // Only the low byte of the reference is used, e.g. 0x1FF becomes 0xFF.
    const GLint ref = GLint(rs[D3DRS_STENCILREF] & 0xff);
    glStencilFuncSeparate(clockwise, glCompare(rs[D3DRS_STENCILFUNC]), ref, rs[D3DRS_STENCILMASK]);
    glStencilOpSeparate(clockwise, glStencilOp(rs[D3DRS_STENCILFAIL]), glStencilOp(rs[D3DRS_STENCILZFAIL]),
                        glStencilOp(rs[D3DRS_STENCILPASS]));
    // Without two-sided mode the counter-clockwise faces reuse the clockwise settings, so both
    // faces behave alike.
    const uint32_t ccw = twoSided ? 1 : 0;
    glStencilFuncSeparate(counter, glCompare(rs[ccw ? D3DRS_CCW_STENCILFUNC : D3DRS_STENCILFUNC]), ref,
                          rs[D3DRS_STENCILMASK]);
    glStencilOpSeparate(counter, glStencilOp(rs[ccw ? D3DRS_CCW_STENCILFAIL : D3DRS_STENCILFAIL]),
                        glStencilOp(rs[ccw ? D3DRS_CCW_STENCILZFAIL : D3DRS_STENCILZFAIL]),
                        glStencilOp(rs[ccw ? D3DRS_CCW_STENCILPASS : D3DRS_STENCILPASS]));
    // The write mask goes through the cache, while the functions and ops above are sent directly
    // on every call.
    cache_.stencilMask(rs[D3DRS_STENCILWRITEMASK]);
}

void Device::applyClipDistances(uint8_t planes) {
    // clipDistances_ shadows the enabled set, so repeating the last mask costs no GL calls; bit i
    // drives GL_CLIP_DISTANCE0 + i for the six planes.
    if (planes == clipDistances_) return;
    for (int i = 0; i < 6; ++i)
        ((planes >> i) & 1) ? glEnable(GL_CLIP_DISTANCE0 + i) : glDisable(GL_CLIP_DISTANCE0 + i);
    clipDistances_ = planes;
}

void Device::applyBlend() {
    const auto& rs = state_.renderStates;
    cache_.enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    GLenum srcRgb, dstRgb, srcAlpha, dstAlpha;
    blendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], srcRgb, dstRgb);
    // The alpha operation defaults to the colour one; only SEPARATEALPHABLENDENABLE gives alpha
    // its own factors and operation.
    GLenum equationAlpha = glBlendEquation(rs[D3DRS_BLENDOP]);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        blendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], srcAlpha, dstAlpha);
        equationAlpha = glBlendEquation(rs[D3DRS_BLENDOPALPHA]);
    } else {
        // Without separate alpha, alpha blends with the colour factors, e.g. SRCALPHA/INVSRCALPHA
        // then applies to all four channels.
        srcAlpha = srcRgb;
        dstAlpha = dstRgb;
    }
    cache_.blendFunc(srcRgb, dstRgb, srcAlpha, dstAlpha);
    cache_.blendEquation(glBlendEquation(rs[D3DRS_BLENDOP]), equationAlpha);
    cache_.blendColor(rs[D3DRS_BLENDFACTOR]);
}

void Device::applyColorWrite() {
    // Bits above the low four are dropped before the cache sees the mask.
    cache_.colorMask(state_.renderStates[D3DRS_COLORWRITEENABLE] & 0xf);
}

void Device::applyScissor() {
    const bool on = state_.renderStates[D3DRS_SCISSORTESTENABLE] != 0;
    cache_.enable(GL_SCISSOR_TEST, on);
    // The rectangle is sent only while the test is on, and a changed scissorRect_ reaches OpenGL
    // only when the Scissor group is dirty; e.g. {10,20,110,70} gives a 100×50 box at (10,20).
    if (on)
        cache_.scissor(scissorRect_.left, scissorRect_.top, scissorRect_.right - scissorRect_.left,
                       scissorRect_.bottom - scissorRect_.top);
}

void Device::applySampler(int slot) {
    // Settings go into the slot's own sampler object, so they stay with the slot when its texture
    // changes.
    const auto& ss = state_.samplerStates[slot];
    const GLuint sampler = samplers_[slot];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glAddress(ss[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glAddress(ss[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, glAddress(ss[D3DSAMP_ADDRESSW]));
    // Magnification has no mip levels: POINT and NONE sample nearest, anything else, anisotropic
    // included, linear.
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        ss[D3DSAMP_MAGFILTER] == D3DTEXF_POINT || ss[D3DSAMP_MAGFILTER] == D3DTEXF_NONE
                            ? GL_NEAREST
                            : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER,
                        glMinFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]));
    float border[4];
    colorToFloats(ss[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(ss[D3DSAMP_MIPMAPLODBIAS]));
    // MAXMIPLEVEL names the most detailed level Direct3D may use.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
    // Without anisotropy_ the extension parameter is never set.
    if (anisotropy_) {
        const bool anisotropic =
            ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        // A MAXANISOTROPY of 0 is raised to 1, and non-anisotropic filters reset the sampler to 1
        // so an earlier setting does not linger.
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            anisotropic ? float(std::max<DWORD>(1, ss[D3DSAMP_MAXANISOTROPY])) : 1.0f);
    }
}

void Device::applyTextures() {
    // Every slot goes through the cache, not only changed ones; forgetTexture forces a real bind
    // just for slots set in dirty_.textures.
    for (int slot = 0; slot < int(kSamplerCount); ++slot) {
        const BaseTexture* texture = state_.textures[slot];
        // A texture released since its unit was last bound may have handed its OpenGL name to a new one:
        // a changed slot is bound again whatever the shadow says.
        if (dirty_.textures & (1u << slot)) cache_.forgetTexture(slot);
        // An empty slot binds name 0 on GL_TEXTURE_2D.
        cache_.bindTexture(slot, texture ? texture->glTarget() : GL_TEXTURE_2D,
                           texture ? texture->glName() : 0);
        // The slot's sampler object is bound with it so applySampler's settings apply to the unit.
        cache_.bindSampler(slot, samplers_[slot]);
    }
}

uint32_t Device::boundTextureMask() const {
    // Two bits per stage hold the texture's kind and an empty stage leaves 00, e.g. kinds 1 and 2
    // in stages 0 and 1 give 0b1001; prepareProgram compares the mask with keyTextures_.
    uint32_t mask = 0;
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage)
        if (const BaseTexture* texture = state_.textures[stage])
            mask |= uint32_t(texture->kind()) << (2 * stage);
    return mask;
}

void Device::prepareTextures() {
    // prepareDraw calls this before applyState, so each texture is prepared before its unit is
    // bound and sampled.
    for (uint32_t slot = 0; slot < kSamplerCount; ++slot)
        if (BaseTexture* texture = state_.textures[slot]) texture->prepareForSampling();
    // The render target is told of the write on every draw preparation, before the draw itself.
    renderTarget_->written();
}

void Device::applyState() {
    // applyCull marks Stencil dirty, so Stencil must run after Cull, and every flag is cleared
    // only after all groups have run.
    bindTargets();
    if (dirty_.groups.test(size_t(StateGroup::Depth))) applyDepth();
    if (dirty_.groups.test(size_t(StateGroup::Cull))) applyCull();
    if (dirty_.groups.test(size_t(StateGroup::Blend))) applyBlend();
    if (dirty_.groups.test(size_t(StateGroup::ColorWrite))) applyColorWrite();
    if (dirty_.groups.test(size_t(StateGroup::Scissor))) applyScissor();
    if (dirty_.groups.test(size_t(StateGroup::Raster))) applyRaster();
    if (dirty_.groups.test(size_t(StateGroup::Stencil))) applyStencil();
    // Clearing after all groups have run means the Stencil flag set by applyCull in this pass is
    // consumed here, not left for the next draw.
    dirty_.groups.reset(size_t(StateGroup::Raster));
    dirty_.groups.reset(size_t(StateGroup::Stencil));
    dirty_.groups.reset(size_t(StateGroup::Depth));
    dirty_.groups.reset(size_t(StateGroup::Cull));
    dirty_.groups.reset(size_t(StateGroup::Blend));
    dirty_.groups.reset(size_t(StateGroup::ColorWrite));
    dirty_.groups.reset(size_t(StateGroup::Scissor));
    // pending &= pending - 1 clears the lowest set bit and countr_zero gives its index, e.g. mask
    // 0b1010 applies slots 1 then 3.
    for (uint32_t pending = dirty_.samplers; pending; pending &= pending - 1)
        applySampler(std::countr_zero(pending));
    dirty_.samplers = 0;
    if (dirty_.textures) applyTextures();
    dirty_.textures = 0;
    if (dirty_.viewport) {
        const D3DVIEWPORT9& vp = state_.viewport;
        // Row 0 is the top in both worlds here, so the rectangle carries over unchanged.
        cache_.viewport(int(vp.X), int(vp.Y), int(vp.Width), int(vp.Height));
        glDepthRange(vp.MinZ, vp.MaxZ);
        dirty_.viewport = false;
    }
}

bool Device::prepareProgram() {
    // The key is rebuilt only when something it is made of changed since the last draw.
    const uint32_t textures = boundTextureMask();
    // With shaders active, prepareShaderProgram picks program_; otherwise a leftover shader
    // program is dropped and program_ nulled, which forces the key rebuild below.
    if (shaders_.active()) {
        if (!prepareShaderProgram()) return false;
    } else if (shaders_.current) {
        shaders_.forgetCurrent();
        program_ = nullptr;
    }
    // The rebuild test watches the stage states, the Program group, the vertex layout version and
    // the bound texture kinds.
    if (!shaders_.active() &&
        (!program_ || dirty_.stages || dirty_.groups.test(size_t(StateGroup::Program)) ||
         vertexLayoutVersion_ != keyLayoutVersion_ || textures != keyTextures_)) {
        const FfpKey key = makeFfpKey(state_, vertexLayout_, textures);
        reportUnemulated(state_);
        dirty_.stages = false;
        dirty_.groups.reset(size_t(StateGroup::Program));
        keyLayoutVersion_ = vertexLayoutVersion_;
        keyTextures_ = textures;
        // A state change that yields the same key keeps program_ without a cache lookup.
        if (!program_ || !(key == lastKey_)) {
            drawError_.clear();
            // On failure programs_ leaves its message in drawError_, which is printed, and the
            // draw fails.
            program_ = programs_.get(key, cache_, drawError_);
            lastKey_ = key;
            if (!program_) {
                std::fprintf(stderr, "%s\n", drawError_.c_str());
                return false;
            }
        }
    }
    // From here both paths share the version checks: program_ is the fixed-function part of
    // whichever program is current.
    cache_.useProgram(program_->program);

    // Each program remembers the version counters it last saw, so switching back to a program
    // linked before a viewport change sends the viewport again.
    if (program_->viewportVersion != viewportVersion_) {
        const D3DVIEWPORT9& vp = state_.viewport;
        glUniform4f(program_->viewport, float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height));
        program_->viewportVersion = viewportVersion_;
    }
    uploadChangedTransforms();
    if (program_->lightingVersion != lightingVersion_) {
        // Lighting is sent only to keys that use it, but the version is recorded either way, so a
        // program without lighting does not retry every draw.
        if (program_->key.lighting) uploadFfpLighting(*program_, program_->key, state_);
        program_->lightingVersion = lightingVersion_;
    }
    if (program_->fogVersion != fogVersion_) {
        uploadFfpFog(*program_, state_);
        program_->fogVersion = fogVersion_;
    }
    if (program_->factorVersion != factorVersion_) {
        float factor[4];
        colorToFloats(state_.renderStates[D3DRS_TEXTUREFACTOR], factor);
        // A location of -1 means the program has no such uniform, so each upload is guarded.
        if (program_->textureFactor >= 0) glUniform4fv(program_->textureFactor, 1, factor);
        if (program_->alphaRef >= 0)
            glUniform1f(program_->alphaRef, float(state_.renderStates[D3DRS_ALPHAREF] & 0xff));
        if (program_->stageConstants >= 0) {
            float constants[kTextureStageCount * 4];
            for (uint32_t stage = 0; stage < kTextureStageCount; ++stage)
                colorToFloats(state_.stageStates[stage][D3DTSS_CONSTANT], &constants[stage * 4]);
            glUniform4fv(program_->stageConstants, GLsizei(kTextureStageCount), constants);
        }
        if (program_->bumpEnv >= 0 || program_->bumpLuminance >= 0) {
            // bump takes four floats per stage from the consecutive states starting at
            // BUMPENVMAT00; luminance is zeroed so only its first two components carry scale and
            // offset.
            float bump[kTextureStageCount][4], luminance[kTextureStageCount][4] = {};
            for (uint32_t stage = 0; stage < kTextureStageCount; ++stage) {
                const auto& ts = state_.stageStates[stage];
                for (int i = 0; i < 4; ++i)
                    bump[stage][i] = std::bit_cast<float>(ts[D3DTSS_BUMPENVMAT00 + i]);
                luminance[stage][0] = std::bit_cast<float>(ts[D3DTSS_BUMPENVLSCALE]);
                luminance[stage][1] = std::bit_cast<float>(ts[D3DTSS_BUMPENVLOFFSET]);
            }
            if (program_->bumpEnv >= 0)
                glUniform4fv(program_->bumpEnv, GLsizei(kTextureStageCount), &bump[0][0]);
            if (program_->bumpLuminance >= 0)
                glUniform4fv(program_->bumpLuminance, GLsizei(kTextureStageCount), &luminance[0][0]);
        }
        program_->factorVersion = factorVersion_;
    }
    // Shader constants go last, after useProgram has made the program current.
    if (shaders_.current) uploadShaderConstants();
    return true;
}

// Same scheme per transform: the program's stored version against the device's, uploading only
// when they differ.
void Device::uploadChangedTransforms() {
    FfpProgram& p = *program_;
    if (p.worldViewVersion != worldViewVersion_) {
        uploadFfpWorldView(p, p.key, state_);
        p.worldViewVersion = worldViewVersion_;
    }
    if (p.projectionVersion != projectionVersion_) {
        uploadFfpProjection(p, state_);
        p.projectionVersion = projectionVersion_;
    }
    if (p.textureMatrixVersion != textureMatrixVersion_) {
        uploadFfpTextureMatrices(p, state_);
        p.textureMatrixVersion = textureMatrixVersion_;
    }
    if (p.clipPlaneVersion != clipPlaneVersion_) {
        uploadFfpClipPlanes(p, state_);
        p.clipPlaneVersion = clipPlaneVersion_;
    }
}

void Device::bindVertices(GLuint buffer, uint32_t offset, uint32_t stride) {
    // A vertex shader binds elements by semantic; fixed-function and pixel-shader-only draws use
    // the fixed locations.
    if (shaders_.current && shaders_.vertex) return bindShaderVertices(buffer, offset, stride);
    // Skips when layout version, buffer, offset and stride all match; bindShaderVertices zeroes
    // layoutVersion_, so the first fixed-function draw after a shader draw sets up again.
    if (vertexLayoutVersion_ == layoutVersion_ && stride == layoutStride_ && buffer == layoutBuffer_ &&
        offset == layoutOffset_)
        return;
    layoutBuffer_ = buffer;
    setupVertexLayout(stride, offset);
}

void Device::setupVertexLayout(uint32_t stride, uint32_t base) {
    layoutVersion_ = vertexLayoutVersion_;
    layoutStride_ = stride;
    layoutOffset_ = base;
    const FvfLayout& layout = vertexLayout_;
    // Every fixed location is disabled first so an attribute from an earlier layout does not stay
    // enabled with a stale pointer.
    for (GLuint location = 0; location < kAttributeCount; ++location) glDisableVertexAttribArray(location);
    auto attribute = [&](GLuint location, uint8_t type, uint32_t offset) {
        // base plus the element's offset is a byte offset into the bound array buffer.
        pointVertexAttribute(location, type, base + offset, stride);
    };
    attribute(kPosition, layout.positionType, layout.positionOffset);
    if (layout.blendWeights) attribute(kBlendWeights, layout.blendWeightsType, layout.blendWeightsOffset);
    if (layout.normalOffset >= 0) attribute(kNormal, layout.normalType, uint32_t(layout.normalOffset));
    if (layout.pointSizeOffset >= 0)
        attribute(kPointSize, layout.pointSizeType, uint32_t(layout.pointSizeOffset));
    if (layout.diffuseOffset >= 0) attribute(kDiffuse, layout.diffuseType, uint32_t(layout.diffuseOffset));
    if (layout.specularOffset >= 0)
        attribute(kSpecular, layout.specularType, uint32_t(layout.specularOffset));
    for (uint32_t set = 0; set < layout.texCoordCount; ++set)
        if (layout.texCoordSizes[set])
            attribute(kTexCoord0 + set, layout.texCoordTypes[set], layout.texCoordOffsets[set]);
    if (layout.lastBetaIndices) {
        // Four byte-sized matrix indices, read as integers.
        glEnableVertexAttribArray(kBlendIndices);
        // The pointer argument is a byte offset into the bound GL_ARRAY_BUFFER, not an address.
        glVertexAttribIPointer(kBlendIndices, 4, GL_UNSIGNED_BYTE, GLsizei(stride),
                               reinterpret_cast<const void*>(uintptr_t(base + layout.blendIndicesOffset)));
    }
}

// ---- [draw] ----

bool Device::prepareDraw() {
    // program_ must be chosen before its key's clip planes are read, and prepareProgram needs the
    // state applyState has sent.
    prepareTextures();
    applyState();
    if (!prepareProgram()) return false;
    // For vertex-shader programs prepareShaderProgram zeroed the key's clip planes, so all six are
    // disabled.
    applyClipDistances(program_->key.clipPlanes);
    // bindVertices runs after this, so its attribute setup lands in vertexArray_.
    cache_.bindVertexArray(vertexArray_);
    return true;
}

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                                uint32_t stride) {
    const uint32_t count = vertexCount(type, primitiveCount);
    if (!vertices || count == 0) return D3DERR_INVALIDCALL;
    const FvfLayout& layout = vertexLayout_;
    // A layout without a position, or a stride below the layout's own, fails before any OpenGL
    // state changes.
    if (layout.positionComponents == 0 || stride < layout.stride) return D3DERR_INVALIDCALL;

    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    cache_.bindArrayBuffer(streamBuffer_);
    // A fresh store each draw lets the driver keep the previous one in flight instead of waiting for it.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * stride), vertices, GL_STREAM_DRAW);
    bindVertices(streamBuffer_, 0, stride);
    // Example: 4 triangles as a strip give 6 vertices; with stride 24 the upload above is 144
    // bytes.
    glDrawArrays(glPrimitive(type), 0, GLsizei(count));
    if (drawLog_)
        logDraw(DrawRecord::Source::UserMemory, type, primitiveCount, 0, vertices, count * stride, stride);
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t minIndex, uint32_t vertexCount,
                                       uint32_t primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                       const void* vertices, uint32_t stride) {
    // Qualified because the vertexCount parameter hides the helper.
    const uint32_t count = gfx::vertexCount(type, primitiveCount);
    if (!vertices || !indices || count == 0 ||
        (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    const FvfLayout& layout = vertexLayout_;
    if (layout.positionComponents == 0 || stride < layout.stride) return D3DERR_INVALIDCALL;
    // The vertices the call names are all that is read; an index past them would read beyond the array.
    const uint64_t reach = uint64_t(minIndex) + vertexCount;
    // Example: minIndex 0 and vertexCount 100 give a reach of 100, so any index of 100 or more
    // fails.
    if (highestIndex(indices, indexFormat, count) >= reach) return D3DERR_INVALIDCALL;

    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    cache_.bindArrayBuffer(streamBuffer_);
    // The upload runs from the array's start to reach, e.g. reach 100 with stride 32 sends 3200
    // bytes.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(reach * stride), vertices, GL_STREAM_DRAW);
    bindVertices(streamBuffer_, 0, stride);
    const uint32_t indexSize = indexFormat == D3DFMT_INDEX16 ? 2 : 4;
    // The element buffer is bound without cache_ and the indices are uploaded again every draw, so
    // glDrawElements reads them from offset 0.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexStreamBuffer_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(size_t(count) * indexSize), indices, GL_STREAM_DRAW);
    glDrawElements(glPrimitive(type), GLsizei(count), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
                   nullptr);
    if (drawLog_)
        logDraw(DrawRecord::Source::IndexedUserMemory, type, primitiveCount, 0, vertices,
                uint32_t(reach * stride), stride);
    return D3D_OK;
}

HRESULT Device::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex, uint32_t primitiveCount) {
    const uint32_t count = vertexCount(type, primitiveCount);
    const FvfLayout& layout = vertexLayout_;
    if (!stream_ || count == 0 || layout.positionComponents == 0 || streamStride_ < layout.stride)
        return D3DERR_INVALIDCALL;
    // Example: offset 64, startVertex 10, 30 vertices and stride 32 need 64 + 40 × 32 = 1344
    // bytes; 64-bit arithmetic keeps the product from wrapping.
    if (uint64_t(streamOffset_) + (uint64_t(startVertex) + count) * streamStride_ > stream_->storage().size())
        return D3DERR_INVALIDCALL;

    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    // bind returns the buffer's OpenGL name, which bindVertices compares to skip an unchanged
    // layout.
    const GLuint buffer = stream_->storage().bind(cache_, GL_ARRAY_BUFFER);
    bindVertices(buffer, streamOffset_, streamStride_);
    // The attribute pointers already include streamOffset_, so startVertex alone picks the first
    // vertex.
    glDrawArrays(glPrimitive(type), GLint(startVertex), GLsizei(count));
    if (drawLog_)
        logDraw(DrawRecord::Source::Stream, type, primitiveCount, startVertex, nullptr, 0, streamStride_);
    return D3D_OK;
}

HRESULT Device::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertex, uint32_t /*minIndex*/,
                                     uint32_t /*vertexCount*/, uint32_t startIndex, uint32_t primitiveCount) {
    // minIndex and vertexCount go unused; both bounds come from the bound buffers.
    const uint32_t count = vertexCount(type, primitiveCount);
    const FvfLayout& layout = vertexLayout_;
    if (!stream_ || !indices_ || count == 0 || layout.positionComponents == 0 ||
        streamStride_ < layout.stride)
        return D3DERR_INVALIDCALL;
    // 64-bit sum, so startIndex + count cannot wrap past the index buffer's length.
    if (uint64_t(startIndex) + count > indices_->indexCount()) return D3DERR_INVALIDCALL;
    // Every index must land inside the vertex buffer: mesh files are outside data, and OpenGL does not
    // promise to stop a read beyond a buffer. The whole buffer's largest index settles most draws.
    const uint64_t available = stream_->storage().size() > streamOffset_
                                   ? (stream_->storage().size() - streamOffset_) / streamStride_
                                   : 0;
    // available counts whole vertices after streamOffset_, e.g. 1000 bytes, offset 40, stride 32
    // give 30; an offset at or past the end gives 0, and every draw fails.
    auto fits = [&](uint32_t highest) { return int64_t(highest) + baseVertex < int64_t(available); };
    // Negative base vertices fail; the whole buffer's maximum is tried first, and only when it
    // fails is the draw's own range checked, e.g. a buffer maximum of 500 with 300 vertices passes
    // if the range peaks at 250.
    if (baseVertex < 0 || (!fits(indices_->maxIndex()) && !fits(indices_->maxIndex(startIndex, count))))
        return D3DERR_INVALIDCALL;

    if (!prepareDraw()) return D3DERR_INVALIDCALL;
    const GLuint buffer = stream_->storage().bind(cache_, GL_ARRAY_BUFFER);
    bindVertices(buffer, streamOffset_, streamStride_);
    // The element buffer binding becomes part of the vertex array bound in prepareDraw.
    indices_->storage().bind(cache_, GL_ELEMENT_ARRAY_BUFFER);
    const uint32_t indexSize = indices_->indexSize();
    // The index pointer is a byte offset, e.g. startIndex 12 with 2-byte indices starts 24 bytes
    // in; OpenGL adds baseVertex to each index.
    glDrawElementsBaseVertex(
        glPrimitive(type), GLsizei(count), indexSize == 2 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT,
        reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize), GLint(baseVertex));
    if (drawLog_)
        logDraw(DrawRecord::Source::IndexedStream, type, primitiveCount, startIndex, nullptr, 0,
                streamStride_);
    return D3D_OK;
}

}  // namespace gfx
