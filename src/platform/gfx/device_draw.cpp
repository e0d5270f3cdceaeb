// Applying the stored state to OpenGL, and drawing.

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>

#include "platform/gfx/device.h"
#include "platform/gfx/ffp_key.h"
#include "platform/gfx/format.h"
#include "platform/gfx/surface.h"
#include "platform/gfx/texture.h"

namespace gfx {
namespace {

// D3DCMP_NEVER..ALWAYS (1..8) and GL_NEVER..GL_ALWAYS run in the same order.
GLenum glCompare(DWORD func) { return func >= D3DCMP_NEVER && func <= D3DCMP_ALWAYS ? GL_NEVER + (func - 1) : GL_ALWAYS; }

GLenum glBlendFactor(DWORD blend) {
    switch (blend) {
        case D3DBLEND_ZERO: return GL_ZERO;
        case D3DBLEND_ONE: return GL_ONE;
        case D3DBLEND_SRCCOLOR: return GL_SRC_COLOR;
        case D3DBLEND_INVSRCCOLOR: return GL_ONE_MINUS_SRC_COLOR;
        case D3DBLEND_SRCALPHA: return GL_SRC_ALPHA;
        case D3DBLEND_INVSRCALPHA: return GL_ONE_MINUS_SRC_ALPHA;
        case D3DBLEND_DESTALPHA: return GL_DST_ALPHA;
        case D3DBLEND_INVDESTALPHA: return GL_ONE_MINUS_DST_ALPHA;
        case D3DBLEND_DESTCOLOR: return GL_DST_COLOR;
        case D3DBLEND_INVDESTCOLOR: return GL_ONE_MINUS_DST_COLOR;
        case D3DBLEND_SRCALPHASAT: return GL_SRC_ALPHA_SATURATE;
        case D3DBLEND_BLENDFACTOR: return GL_CONSTANT_COLOR;
        case D3DBLEND_INVBLENDFACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
        default: return GL_ONE;
    }
}

GLenum glBlendEquation(DWORD op) {
    switch (op) {
        case D3DBLENDOP_SUBTRACT: return GL_FUNC_SUBTRACT;
        case D3DBLENDOP_REVSUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
        case D3DBLENDOP_MIN: return GL_MIN;
        case D3DBLENDOP_MAX: return GL_MAX;
        default: return GL_FUNC_ADD;
    }
}

// The pair of factors for one source/destination setting; the BOTH* values set both at once.
void blendPair(DWORD src, DWORD dst, GLenum& glSrc, GLenum& glDst) {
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

GLint glAddress(DWORD address) {
    switch (address) {
        case D3DTADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP: return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE: return GL_MIRROR_CLAMP_TO_EDGE;
        default: return GL_REPEAT;
    }
}

GLint glMinFilter(DWORD minFilter, DWORD mipFilter) {
    const bool linear = minFilter != D3DTEXF_POINT && minFilter != D3DTEXF_NONE;
    switch (mipFilter) {
        case D3DTEXF_NONE: return linear ? GL_LINEAR : GL_NEAREST;
        case D3DTEXF_POINT: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        default: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
}

void colorToFloats(D3DCOLOR color, float out[4]) {
    out[0] = float((color >> 16) & 0xff) / 255.0f;
    out[1] = float((color >> 8) & 0xff) / 255.0f;
    out[2] = float(color & 0xff) / 255.0f;
    out[3] = float(color >> 24) / 255.0f;
}

uint32_t vertexCount(D3DPRIMITIVETYPE type, uint32_t primitives) {
    switch (type) {
        case D3DPT_POINTLIST: return primitives;
        case D3DPT_LINELIST: return primitives * 2;
        case D3DPT_LINESTRIP: return primitives + 1;
        case D3DPT_TRIANGLELIST: return primitives * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return primitives + 2;
        default: return 0;
    }
}

GLenum glPrimitive(D3DPRIMITIVETYPE type) {
    switch (type) {
        case D3DPT_POINTLIST: return GL_POINTS;
        case D3DPT_LINELIST: return GL_LINES;
        case D3DPT_LINESTRIP: return GL_LINE_STRIP;
        case D3DPT_TRIANGLELIST: return GL_TRIANGLES;
        case D3DPT_TRIANGLESTRIP: return GL_TRIANGLE_STRIP;
        default: return GL_TRIANGLE_FAN;
    }
}

enum AttributeLocation : GLuint {
    kPosition = 0,
    kBlendWeights = 1,
    kNormal = 2,
    kPointSize = 3,
    kDiffuse = 4,
    kSpecular = 5,
    kTexCoord0 = 6,
    kAttributeCount = 14,
};

// Says once per feature that the pipeline does not emulate something a draw asks for, and goes on.
void reportUnemulated(const DeviceState& state, const FfpKey& key) {
    static bool lighting = false, fog = false, textureTransform = false, blending = false;
    auto once = [](bool& said, const char* what) {
        if (!said) std::fprintf(stderr, "GFX: %s is not emulated yet; drawing without it\n", what);
        said = true;
    };
    const auto& rs = state.renderStates;
    if (key.position == PositionKind::Transformed && rs[D3DRS_LIGHTING]) once(lighting, "fixed-function lighting");
    if (rs[D3DRS_FOGENABLE]) once(fog, "fog");
    if (key.blendWeights || rs[D3DRS_VERTEXBLEND] != D3DVBF_DISABLE) once(blending, "vertex blending");
    for (uint32_t stage = 0; stage < key.stageCount; ++stage)
        if (state.stageStates[stage][D3DTSS_TEXTURETRANSFORMFLAGS] != D3DTTFF_DISABLE ||
            (state.stageStates[stage][D3DTSS_TEXCOORDINDEX] & 0xffff0000u))
            once(textureTransform, "texture coordinate transformation and generation");
}

}  // namespace

// ---- [apply] ----

void Device::applyDepth() {
    const auto& rs = state_.renderStates;
    // Without a depth buffer nothing is tested or written, whatever the states say.
    const bool test = depthSurface_ && rs[D3DRS_ZENABLE] != D3DZB_FALSE;
    cache_.enable(GL_DEPTH_TEST, test);
    cache_.depthMask(rs[D3DRS_ZWRITEENABLE] != 0);
    cache_.depthFunc(glCompare(rs[D3DRS_ZFUNC]));
}

void Device::applyCull() {
    // The back buffer keeps Direct3D's row order (y down), so a triangle that Direct3D sees clockwise on
    // screen is counter-clockwise in OpenGL's window coordinates: D3DCULL_CW culls OpenGL's CCW faces.
    switch (state_.renderStates[D3DRS_CULLMODE]) {
        case D3DCULL_CW:
            cache_.enable(GL_CULL_FACE, true);
            cache_.cullFace(GL_BACK, GL_CW);
            break;
        case D3DCULL_CCW:
            cache_.enable(GL_CULL_FACE, true);
            cache_.cullFace(GL_BACK, GL_CCW);
            break;
        default:
            cache_.enable(GL_CULL_FACE, false);
    }
}

void Device::applyBlend() {
    const auto& rs = state_.renderStates;
    cache_.enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0);
    GLenum srcRgb, dstRgb, srcAlpha, dstAlpha;
    blendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], srcRgb, dstRgb);
    GLenum equationAlpha = glBlendEquation(rs[D3DRS_BLENDOP]);
    if (rs[D3DRS_SEPARATEALPHABLENDENABLE]) {
        blendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], srcAlpha, dstAlpha);
        equationAlpha = glBlendEquation(rs[D3DRS_BLENDOPALPHA]);
    } else {
        srcAlpha = srcRgb;
        dstAlpha = dstRgb;
    }
    cache_.blendFunc(srcRgb, dstRgb, srcAlpha, dstAlpha);
    cache_.blendEquation(glBlendEquation(rs[D3DRS_BLENDOP]), equationAlpha);
    cache_.blendColor(rs[D3DRS_BLENDFACTOR]);
}

void Device::applyColorWrite() { cache_.colorMask(state_.renderStates[D3DRS_COLORWRITEENABLE] & 0xf); }

void Device::applyScissor() {
    const bool on = state_.renderStates[D3DRS_SCISSORTESTENABLE] != 0;
    cache_.enable(GL_SCISSOR_TEST, on);
    if (on)
        cache_.scissor(scissorRect_.left, scissorRect_.top, scissorRect_.right - scissorRect_.left,
                       scissorRect_.bottom - scissorRect_.top);
}

void Device::applySampler(int slot) {
    const auto& ss = state_.samplerStates[slot];
    const GLuint sampler = samplers_[slot];
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, glAddress(ss[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, glAddress(ss[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, glAddress(ss[D3DSAMP_ADDRESSW]));
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER,
                        ss[D3DSAMP_MAGFILTER] == D3DTEXF_POINT || ss[D3DSAMP_MAGFILTER] == D3DTEXF_NONE ? GL_NEAREST
                                                                                                        : GL_LINEAR);
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, glMinFilter(ss[D3DSAMP_MINFILTER], ss[D3DSAMP_MIPFILTER]));
    float border[4];
    colorToFloats(ss[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, std::bit_cast<float>(ss[D3DSAMP_MIPMAPLODBIAS]));
    // MAXMIPLEVEL names the most detailed level Direct3D may use.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(ss[D3DSAMP_MAXMIPLEVEL]));
    if (anisotropy_) {
        const bool anisotropic =
            ss[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || ss[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
        glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                            anisotropic ? float(std::max<DWORD>(1, ss[D3DSAMP_MAXANISOTROPY])) : 1.0f);
    }
}

void Device::applyTextures() {
    for (int slot = 0; slot < int(kTextureStageCount); ++slot) {
        const Texture* texture = state_.textures[slot];
        cache_.bindTexture(slot, GL_TEXTURE_2D, texture ? texture->glName() : 0);
        cache_.bindSampler(slot, samplers_[slot]);
    }
}

uint32_t Device::boundTextureMask() const {
    uint32_t mask = 0;
    for (uint32_t stage = 0; stage < kTextureStageCount; ++stage)
        if (state_.textures[stage]) mask |= 1u << stage;
    return mask;
}

void Device::applyState() {
    bindTargets();
    if (dirty_.groups.test(size_t(StateGroup::Depth))) applyDepth();
    if (dirty_.groups.test(size_t(StateGroup::Cull))) applyCull();
    if (dirty_.groups.test(size_t(StateGroup::Blend))) applyBlend();
    if (dirty_.groups.test(size_t(StateGroup::ColorWrite))) applyColorWrite();
    if (dirty_.groups.test(size_t(StateGroup::Scissor))) applyScissor();
    dirty_.groups.reset(size_t(StateGroup::Depth));
    dirty_.groups.reset(size_t(StateGroup::Cull));
    dirty_.groups.reset(size_t(StateGroup::Blend));
    dirty_.groups.reset(size_t(StateGroup::ColorWrite));
    dirty_.groups.reset(size_t(StateGroup::Scissor));
    for (uint32_t pending = dirty_.samplers; pending; pending &= pending - 1) applySampler(std::countr_zero(pending));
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
    if (!program_ || dirty_.stages || dirty_.groups.test(size_t(StateGroup::Program)) || state_.fvf != keyFvf_ ||
        textures != keyTextures_) {
        const FfpKey key = makeFfpKey(state_, state_.fvf, textures);
        reportUnemulated(state_, key);
        dirty_.stages = false;
        dirty_.groups.reset(size_t(StateGroup::Program));
        keyFvf_ = state_.fvf;
        keyTextures_ = textures;
        if (!program_ || !(key == lastKey_)) {
            drawError_.clear();
            program_ = programs_.get(key, cache_, drawError_);
            lastKey_ = key;
            if (!program_) {
                std::fprintf(stderr, "%s\n", drawError_.c_str());
                return false;
            }
        }
    }
    cache_.useProgram(program_->program);

    if (program_->viewportVersion != viewportVersion_) {
        const D3DVIEWPORT9& vp = state_.viewport;
        glUniform4f(program_->viewport, float(vp.X), float(vp.Y), float(vp.Width), float(vp.Height));
        program_->viewportVersion = viewportVersion_;
    }
    if (program_->transformVersion != transformVersion_) {
        if (worldViewProjVersion_ != transformVersion_) {
            // Row vectors times world, view, projection; uploaded untransposed, OpenGL's column-major read
            // turns it into the matrix that multiplies a column vector from the left.
            D3DMATRIX wv{}, wvp{};
            const D3DMATRIX& world = state_.transforms[transformSlot(D3DTS_WORLD)];
            const D3DMATRIX& view = state_.transforms[D3DTS_VIEW];
            const D3DMATRIX& projection = state_.transforms[D3DTS_PROJECTION];
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k) sum += world.m[r][k] * view.m[k][c];
                    wv.m[r][c] = sum;
                }
            for (int r = 0; r < 4; ++r)
                for (int c = 0; c < 4; ++c) {
                    float sum = 0.0f;
                    for (int k = 0; k < 4; ++k) sum += wv.m[r][k] * projection.m[k][c];
                    wvp.m[r][c] = sum;
                }
            std::memcpy(worldViewProj_.data(), &wvp.m[0][0], sizeof wvp.m);
            worldViewProjVersion_ = transformVersion_;
        }
        if (program_->worldViewProj >= 0) glUniformMatrix4fv(program_->worldViewProj, 1, GL_FALSE, worldViewProj_.data());
        program_->transformVersion = transformVersion_;
    }
    if (program_->factorVersion != factorVersion_) {
        float factor[4];
        colorToFloats(state_.renderStates[D3DRS_TEXTUREFACTOR], factor);
        if (program_->textureFactor >= 0) glUniform4fv(program_->textureFactor, 1, factor);
        if (program_->alphaRef >= 0) glUniform1f(program_->alphaRef, float(state_.renderStates[D3DRS_ALPHAREF] & 0xff));
        if (program_->stageConstants >= 0) {
            float constants[kTextureStageCount * 4];
            for (uint32_t stage = 0; stage < kTextureStageCount; ++stage)
                colorToFloats(state_.stageStates[stage][D3DTSS_CONSTANT], &constants[stage * 4]);
            glUniform4fv(program_->stageConstants, GLsizei(kTextureStageCount), constants);
        }
        program_->factorVersion = factorVersion_;
    }
    return true;
}

void Device::setupVertexLayout(DWORD fvf, uint32_t stride) {
    if (fvf == layoutFvf_ && stride == layoutStride_) return;
    layoutFvf_ = fvf;
    layoutStride_ = stride;
    const FvfLayout layout = fvfLayout(fvf);
    for (GLuint location = 0; location < kAttributeCount; ++location) glDisableVertexAttribArray(location);
    auto floats = [&](GLuint location, uint32_t components, uint32_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, GLint(components), GL_FLOAT, GL_FALSE, GLsizei(stride),
                              reinterpret_cast<const void*>(uintptr_t(offset)));
    };
    // A D3DCOLOR lies in memory as B, G, R, A: GL_BGRA reads it into r, g, b, a.
    auto color = [&](GLuint location, uint32_t offset) {
        glEnableVertexAttribArray(location);
        glVertexAttribPointer(location, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride),
                              reinterpret_cast<const void*>(uintptr_t(offset)));
    };
    floats(kPosition, layout.positionComponents, layout.positionOffset);
    if (layout.blendWeights) floats(kBlendWeights, std::min<uint32_t>(layout.blendWeights, 4), layout.positionComponents * 4);
    if (layout.normalOffset >= 0) floats(kNormal, 3, uint32_t(layout.normalOffset));
    if (layout.pointSizeOffset >= 0) floats(kPointSize, 1, uint32_t(layout.pointSizeOffset));
    if (layout.diffuseOffset >= 0) color(kDiffuse, uint32_t(layout.diffuseOffset));
    if (layout.specularOffset >= 0) color(kSpecular, uint32_t(layout.specularOffset));
    for (uint32_t set = 0; set < layout.texCoordCount; ++set)
        floats(kTexCoord0 + set, layout.texCoordSizes[set], layout.texCoordOffsets[set]);
}

// ---- [draw] ----

HRESULT Device::DrawPrimitiveUP(D3DPRIMITIVETYPE type, uint32_t primitiveCount, const void* vertices,
                                uint32_t stride) {
    const uint32_t count = vertexCount(type, primitiveCount);
    if (!vertices || count == 0) return D3DERR_INVALIDCALL;
    const FvfLayout layout = fvfLayout(state_.fvf);
    if (layout.positionComponents == 0 || stride < layout.stride) return D3DERR_INVALIDCALL;

    applyState();
    if (!prepareProgram()) return D3DERR_INVALIDCALL;
    cache_.bindVertexArray(vertexArray_);
    cache_.bindArrayBuffer(streamBuffer_);
    // A fresh store each draw lets the driver keep the previous one in flight instead of waiting for it.
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(size_t(count) * stride), vertices, GL_STREAM_DRAW);
    setupVertexLayout(state_.fvf, stride);
    glDrawArrays(glPrimitive(type), 0, GLsizei(count));
    return D3D_OK;
}

}  // namespace gfx
