/*
 * Each setter compares the wanted value with its shadow field and calls OpenGL only when they
 * differ, recording the new value first. reset() puts a mark in every field that the setters'
 * usual arguments do not produce: all bits set for names and enums, -1 for switches, counts and
 * rectangles, and a 64-bit mark for 32-bit colours and masks. After a reset, the next call of each
 * setter reaches the driver. The shadow is right only while every change to this state on the
 * context goes through this class; other GL code must be followed by reset() or forgetTexture().
 */
#include "platform/gfx/gl_cache.h"

#include <cassert>

namespace gfx {
namespace {

// enable() keeps its switches in capabilities_ at the index of each capability in this list, and
// capabilities_ has five slots, so the two lengths must stay equal.
const GLenum kCapabilities[] = {GL_DEPTH_TEST, GL_CULL_FACE, GL_BLEND, GL_SCISSOR_TEST, GL_STENCIL_TEST};

// One 8-bit channel of a packed ARGB colour, scaled to 0..1. For 0x80FF4000, shift 16 gives 1.0,
// shift 8 gives 64/255 ≈ 0.251 and shift 24 gives 128/255 ≈ 0.502.
float channel(uint32_t argb, int shift) { return float((argb >> shift) & 0xffu) / 255.0f; }

}  // namespace

// clearDepth_ is set to -1, which lies outside the 0..1 range of depth values.
void GlCache::reset() {
    program_ = vao_ = arrayBuffer_ = drawFbo_ = readFbo_ = activeUnit_ = kUnknown;
    textures_.fill(kUnknown);
    textureTargets_.fill(kUnknown);
    samplers_.fill(kUnknown);
    capabilities_.fill(-1);
    depthMask_ = -1;
    depthFunc_ = cullFace_ = frontFace_ = colorMask_ = kUnknown;
    blendFunc_.fill(kUnknown);
    blendEquation_.fill(kUnknown);
    blendColor_ = clearColor_ = stencilMask_ = kUnknownValue;
    clearDepth_ = -1.0f;
    clearStencil_ = -1;
    viewport_.fill(-1);
    scissor_.fill(-1);
}

void GlCache::useProgram(GLuint program) {
    if (program_ == program) return;
    program_ = program;
    glUseProgram(program);
}

void GlCache::bindVertexArray(GLuint vao) {
    if (vao_ == vao) return;
    vao_ = vao;
    glBindVertexArray(vao);
}

void GlCache::bindArrayBuffer(GLuint buffer) {
    if (arrayBuffer_ == buffer) return;
    arrayBuffer_ = buffer;
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
}

void GlCache::bindDrawFramebuffer(GLuint fbo) {
    if (drawFbo_ == fbo) return;
    drawFbo_ = fbo;
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
}

void GlCache::bindReadFramebuffer(GLuint fbo) {
    if (readFbo_ == fbo) return;
    readFbo_ = fbo;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
}

// The shadow holds the unit number (0..20), not the GL_TEXTUREn enum, so kUnknown never equals a
// unit.
void GlCache::activeTexture(int unit) {
    if (activeUnit_ == uint32_t(unit)) return;
    activeUnit_ = uint32_t(unit);
    glActiveTexture(GL_TEXTURE0 + unit);
}

// The bind is skipped only when both the name and the target match, so the same name under another
// target still reaches OpenGL.
void GlCache::bindTexture(int unit, GLenum target, GLuint texture) {
    assert(unit >= 0 && unit < kUnits && "texture unit out of range");
    if (textures_[unit] == texture && textureTargets_[unit] == target) return;
    activeTexture(unit);
    // Unbind a texture of another target first so the unit never samples two kinds at once.
    if (textureTargets_[unit] != target && textureTargets_[unit] != kUnknown && textures_[unit] != 0)
        glBindTexture(textureTargets_[unit], 0);
    // The unbind above and the bind below both act on `unit` because activeTexture made it the
    // active unit. As a side effect, `unit` stays the active unit afterwards.
    textures_[unit] = texture;
    textureTargets_[unit] = target;
    glBindTexture(target, texture);
}

void GlCache::bindSampler(int unit, GLuint sampler) {
    if (samplers_[unit] == sampler) return;
    samplers_[unit] = sampler;
    glBindSampler(GLuint(unit), sampler);
}

// A linear search over the five shadowed capabilities, mapping a capability to its slot in
// capabilities_.
int GlCache::capabilityIndex(GLenum capability) const {
    for (int i = 0; i < int(std::size(kCapabilities)); ++i)
        if (kCapabilities[i] == capability) return i;
    assert(false && "capability not shadowed: add it to kCapabilities");
    return -1;
}

void GlCache::enable(GLenum capability, bool on) {
    const int index = capabilityIndex(capability);
    // After a reset the slot holds -1, which matches neither 0 nor 1, so both enabling and
    // disabling reach OpenGL.
    if (capabilities_[index] == int(on)) return;
    capabilities_[index] = int(on);
    if (on)
        glEnable(capability);
    else
        glDisable(capability);
}

void GlCache::depthMask(bool on) {
    if (depthMask_ == int(on)) return;
    depthMask_ = int(on);
    glDepthMask(on ? GL_TRUE : GL_FALSE);
}

void GlCache::depthFunc(GLenum func) {
    if (depthFunc_ == func) return;
    depthFunc_ = func;
    glDepthFunc(func);
}

void GlCache::cullFace(GLenum face, GLenum frontFace) {
    if (cullFace_ != face) {
        cullFace_ = face;
        glCullFace(face);
    }
    if (frontFace_ != frontFace) {
        frontFace_ = frontFace;
        glFrontFace(frontFace);
    }
}

// Bits 1, 2, 4 and 8 are red, green, blue and alpha. For example, 7 writes the colour and leaves
// alpha untouched.
void GlCache::colorMask(uint32_t rgbaBits) {
    if (colorMask_ == rgbaBits) return;
    colorMask_ = rgbaBits;
    glColorMask(rgbaBits & 1 ? GL_TRUE : GL_FALSE, rgbaBits & 2 ? GL_TRUE : GL_FALSE,
                rgbaBits & 4 ? GL_TRUE : GL_FALSE, rgbaBits & 8 ? GL_TRUE : GL_FALSE);
}

// The four factors are compared as one array, so a change in any one of them sends all four again.
void GlCache::blendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha) {
    const std::array<uint32_t, 4> wanted{srcRgb, dstRgb, srcAlpha, dstAlpha};
    if (blendFunc_ == wanted) return;
    blendFunc_ = wanted;
    glBlendFuncSeparate(srcRgb, dstRgb, srcAlpha, dstAlpha);
}

void GlCache::blendEquation(GLenum rgb, GLenum alpha) {
    // The last two slots are always 0, so only the two equations take part in the comparison.
    const std::array<uint32_t, 4> wanted{rgb, alpha, 0, 0};
    if (blendEquation_ == wanted) return;
    blendEquation_ = wanted;
    glBlendEquationSeparate(rgb, alpha);
}

// The channels are reordered from ARGB into OpenGL's r, g, b, a order, so the byte at shift 24
// goes last as alpha.
void GlCache::blendColor(uint32_t argb) {
    if (blendColor_ == argb) return;
    blendColor_ = argb;
    glBlendColor(channel(argb, 16), channel(argb, 8), channel(argb, 0), channel(argb, 24));
}

// After a reset the shadow holds -1 in all four entries, which differs from any rectangle of
// non-negative size, so the first call is sent.
void GlCache::viewport(int x, int y, int width, int height) {
    const std::array<int, 4> wanted{x, y, width, height};
    if (viewport_ == wanted) return;
    viewport_ = wanted;
    glViewport(x, y, width, height);
}

void GlCache::scissor(int x, int y, int width, int height) {
    const std::array<int, 4> wanted{x, y, width, height};
    if (scissor_ == wanted) return;
    scissor_ = wanted;
    glScissor(x, y, width, height);
}

void GlCache::clearColor(uint32_t argb) {
    if (clearColor_ == argb) return;
    clearColor_ = argb;
    glClearColor(channel(argb, 16), channel(argb, 8), channel(argb, 0), channel(argb, 24));
}

void GlCache::clearDepth(float depth) {
    if (clearDepth_ == depth) return;
    clearDepth_ = depth;
    glClearDepth(depth);
}

void GlCache::clearStencil(int stencil) {
    if (clearStencil_ == stencil) return;
    clearStencil_ = stencil;
    glClearStencil(stencil);
}

// The full mask 0xffffffff still differs from the 64-bit unknown mark, so it is sent after a
// reset.
void GlCache::stencilMask(uint32_t mask) {
    if (stencilMask_ == mask) return;
    stencilMask_ = mask;
    glStencilMask(mask);
}

}  // namespace gfx
