#pragma once
// A shadow of the OpenGL bindings and switches the device uses, so a bind or enable that would not change
// anything never reaches the driver. After foreign GL code (the setup dialog's UI renderer, a benchmark's
// bare loop) has run on the context, `reset()` forgets everything and the next call binds again.

#include <epoxy/gl.h>

#include <array>
#include <cstdint>

namespace gfx {

class GlCache {
public:
    static constexpr int kUnits = 21;

    void reset();

    void useProgram(GLuint program);
    void bindVertexArray(GLuint vao);
    void bindArrayBuffer(GLuint buffer);
    void bindDrawFramebuffer(GLuint fbo);
    void bindReadFramebuffer(GLuint fbo);
    void bindTexture(int unit, GLenum target, GLuint texture);
    void bindSampler(int unit, GLuint sampler);
    // The next bindTexture on `unit` reaches OpenGL even if it names the texture the shadow holds.
    void forgetTexture(int unit) { textures_[unit] = kUnknown; }
    void enable(GLenum capability, bool on);
    void depthMask(bool on);
    void depthFunc(GLenum func);
    void cullFace(GLenum face, GLenum frontFace);
    void colorMask(uint32_t rgbaBits);
    void blendFunc(GLenum srcRgb, GLenum dstRgb, GLenum srcAlpha, GLenum dstAlpha);
    void blendEquation(GLenum rgb, GLenum alpha);
    void blendColor(uint32_t argb);
    void viewport(int x, int y, int width, int height);
    void scissor(int x, int y, int width, int height);
    void clearColor(uint32_t argb);
    void clearDepth(float depth);
    void clearStencil(int stencil);
    void stencilMask(uint32_t mask);

private:
    static constexpr uint32_t kUnknown = 0xffffffffu;
    void activeTexture(int unit);
    int capabilityIndex(GLenum capability) const;

    uint32_t program_ = kUnknown, vao_ = kUnknown, arrayBuffer_ = kUnknown;
    uint32_t drawFbo_ = kUnknown, readFbo_ = kUnknown, activeUnit_ = kUnknown;
    std::array<uint32_t, kUnits> textures_{}, textureTargets_{}, samplers_{};
    std::array<int, 5> capabilities_{};  // -1 unknown, 0 off, 1 on
    int depthMask_ = -1;
    uint32_t depthFunc_ = kUnknown, cullFace_ = kUnknown, frontFace_ = kUnknown, colorMask_ = kUnknown;
    std::array<uint32_t, 4> blendFunc_{}, blendEquation_{};
    // 64 bits so the "unknown" mark can never equal a real 32-bit colour or mask (white, all bits set).
    static constexpr uint64_t kUnknownValue = ~0ull;
    uint64_t blendColor_ = kUnknownValue, clearColor_ = kUnknownValue, stencilMask_ = kUnknownValue;
    float clearDepth_ = -1.0f;
    int clearStencil_ = -1;
    std::array<int, 4> viewport_{}, scissor_{};
};

}  // namespace gfx
