// The cost of the post-processing blur on a 1280 x 720 frame: executePostProcess through the device
// (the frame copied into the first texture, the second cleared, the 17 weighted quads ping-ponging between
// the two, the state put back), against a hand-written OpenGL version of the same work on the same
// context: a blit of the frame, a clear, and the 17 quads with the same offsets, weights, switches and
// additive blending, drawn by one small program from one vertex buffer. Goal: at most 1.2 times the
// hand-written cost.

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/bare_framebuffer.h"
#include "common/bare_gl_state.h"
#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "engine/engine.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"
#include "render/post/post_process.h"
#include "render/textures/render_targets.h"
#include "render/textures/texture_state.h"

namespace {

// Measures one blur of a 1280 x 720 frame two ways on the same headless context, alternated by
// bench::measureRatio. DeviceBlur calls executePostProcess on our device, while BareBlur does the
// matching work in hand-written OpenGL. Each side has a run that does one frame's work and ends
// with glFinish, plus a take-back that restores the context after the other side. kStrength sets
// the quad offsets and kIntensity scales the per-quad weights, with both sides using the same
// values.
constexpr int kWidth = 1280, kHeight = 720;
constexpr double kStrength = 1.0;
constexpr float kIntensity = 1.0f;

// Our side: scripts' textures and blur on the device, with the blending a script sets for it.
class DeviceBlur {
public:
    // Makes the device with a 1280 x 720 back buffer and publishes it and the screen size through
    // engine, then creates two full-size render targets and the blur. The states give blending of
    // source alpha plus destination, with colour from the texture and alpha from the texture
    // factor; BareBlur takes its alpha from u_weight instead. Returns false if any of the three
    // handles is empty.
    bool create(os::GlContext& context) {
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = kWidth;
        params.BackBufferHeight = kHeight;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.EnableAutoDepthStencil = 1;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (FAILED(gfx::createDevice(context, params, &device_))) return false;
        engine.device = device_;
        engine.screenWidth = kWidth;
        engine.screenHeight = kHeight;
        first_ = render::createRenderTargetWithFormat(kWidth, kHeight, render::kAnyFormat);
        second_ = render::createRenderTargetWithFormat(kWidth, kHeight, render::kAnyFormat);
        blur_ = render::createBlur(kWidth, kHeight, kStrength);
        device_->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device_->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device_->SetRenderState(D3DRS_ZENABLE, 0);
        device_->SetRenderState(D3DRS_LIGHTING, 0);
        device_->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device_->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device_->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        // The scene is begun once here and stays open for every run.
        device_->BeginScene();
        return first_.get() && second_.get() && blur_.get();
    }
    // Drops the handles while the device still exists, then clears engine.device before releasing
    // the device.
    ~DeviceBlur() {
        first_ = {};
        second_ = {};
        blur_ = {};
        engine.device = nullptr;
        if (device_) device_->Release();
    }
    DeviceBlur() = default;
    DeviceBlur(const DeviceBlur&) = delete;
    DeviceBlur& operator=(const DeviceBlur&) = delete;

    // Called before each of ours' runs, after the floor has changed the shared context.
    void takeBackContext() { device_->invalidateGlState(); }
    void run() {
        render::executePostProcess(blur_, first_, second_, kIntensity);
        glFinish();
    }

private:
    gfx::Device* device_ = nullptr;
    render::TextureHandle first_, second_;
    render::PostProcessHandle blur_;
};

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The floor: the same frame copy, clear and 17 quads as plain OpenGL.
class BareBlur {
public:
    // Two textures in A8R8G8B8 byte order (BGRA with 8_8_8_8_REV), each attached to its own
    // framebuffer, mirror first_ and second_.
    BareBlur() : frame_(kWidth, kHeight, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT) {
        glGenTextures(2, textures_);
        glGenFramebuffers(2, framebuffers_);
        for (int i = 0; i < 2; ++i) {
            glBindTexture(GL_TEXTURE_2D, textures_[i]);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kWidth, kHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         nullptr);
            // MAX_LEVEL 0 keeps the single level complete under linear filtering without mipmaps;
            // clamping stops linear filtering at the border from mixing in texels from the
            // opposite edge.
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[i]);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, textures_[i], 0);
        }
        // Maps pixel coordinates to clip space after a half-pixel shift: with u_size.x = 1280, x =
        // 0 lands at 0.5 / 1280 * 2 - 1 ≈ -0.9992 and x = 1280 at ≈ 1.0008.
        const char* vs =
            "#version 330 core\nlayout(location = 0) in vec2 a_position; layout(location = 1) in vec2 a_uv;\n"
            "uniform vec2 u_size; out vec2 v_uv;\n"
            "void main() { gl_Position = vec4((a_position + 0.5) / u_size * 2.0 - 1.0, 0.0, 1.0); v_uv = "
            "a_uv; }\n";
        // Colour comes from the texture and alpha from u_weight, which the blend function turns
        // into weight times texel added to the target.
        const char* fs =
            "#version 330 core\nin vec2 v_uv; uniform sampler2D u_texture; uniform float u_weight; out vec4 "
            "o_color;\n"
            "void main() { o_color = vec4(texture(u_texture, v_uv).rgb, u_weight); }\n";
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fs));
        glLinkProgram(program_);
        glUseProgram(program_);
        // Sampler unit and frame size are set once and stay in the program across take-backs.
        glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
        glUniform2f(glGetUniformLocation(program_, "u_size"), float(kWidth), float(kHeight));
        weight_ = glGetUniformLocation(program_, "u_weight");
        // The same 17 quads: positions and texture coordinates.
        const float f = float(kWidth / 128.0 * kStrength * 2), g = float(kWidth / 128.0 * kStrength * 3);
        // Quad 0 is unshifted; quads 1 to 8 move left and right by f, 2f, g and 2g, and quads 9 to
        // 16 up and down by the same amounts.
        const float shifts[17][2] = {{0, 0},     {f, 0},     {-f, 0},     {2 * f, 0},  {-2 * f, 0},
                                     {g, 0},     {-g, 0},    {2 * g, 0},  {-2 * g, 0}, {0, f},
                                     {0, -f},    {0, 2 * f}, {0, -2 * f}, {0, g},      {0, -g},
                                     {0, 2 * g}, {0, -2 * g}};
        float vertices[17 * 4 * 4];
        for (int q = 0; q < 17; ++q) {
            // Corners in triangle-strip order with texture coordinates 0..1; only positions are
            // shifted, so each quad draws the whole frame moved by its offset.
            const float corners[4][4] = {
                {0, 0, 0, 0}, {kWidth, 0, 1, 0}, {0, kHeight, 0, 1}, {kWidth, kHeight, 1, 1}};
            for (int c = 0; c < 4; ++c) {
                float* v = &vertices[(q * 4 + c) * 4];
                v[0] = corners[c][0] + shifts[q][0];
                v[1] = corners[c][1] + shifts[q][1];
                v[2] = corners[c][2];
                v[3] = corners[c][3];
            }
        }
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(1);
        // Stride 16: two position floats, then two texture-coordinate floats at byte 8.
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 16, nullptr);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, 16, reinterpret_cast<void*>(8));
    }
    ~BareBlur() {
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteProgram(program_);
        glDeleteBuffers(1, &buffer_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteFramebuffers(2, framebuffers_);
        glDeleteTextures(2, textures_);
    }
    BareBlur(const BareBlur&) = delete;
    BareBlur& operator=(const BareBlur&) = delete;

    // Restores defaults, then rebinds program and vertex array, sets source-alpha-plus-one
    // blending and the full-frame viewport; blending itself is switched on and off inside run.
    void takeBackContext() {
        bench::restoreGlDefaults();
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        glViewport(0, 0, kWidth, kHeight);
    }

    void run() {
        static const float weights[17] = {0.3f, 0.6f, 0.6f,  0.45f, 0.45f, 0.6f, 0.6f,  0.45f, 0.45f,
                                          0.6f, 0.6f, 0.45f, 0.45f, 0.6f,  0.6f, 0.45f, 0.45f};
        // A 0 keeps the current target; -1 draws into texture 0 reading texture 1, and -2 into
        // texture 1 reading texture 0. Traced: quads 0 to 2 go into texture 1, 3 and 4 into
        // texture 0, 5 to 8 into texture 1, 9 and 10 into texture 0, 11 to 14 into texture 1, and
        // 15 and 16 into texture 0.
        static const int switches[17] = {0, 0, 0, -1, 0, -2, 0, -2, 0, -1, 0, -2, 0, -2, 0, -1, 0};
        // The frame into the first texture, the second cleared and drawn into.
        frame_.bind();
        // With frame_ bound and only the draw binding moved to texture 0's framebuffer, the blit
        // copies the frame into texture 0.
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers_[0]);
        glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // Read and draw both move to texture 1, which is then cleared to zero.
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[1]);
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
        glEnable(GL_BLEND);
        glBindTexture(GL_TEXTURE_2D, textures_[0]);
        for (int q = 0; q < 17; ++q) {
            if (switches[q] != 0) {
                // The target is always the texture not being sampled, so no quad reads what it
                // writes.
                const int target = switches[q] == -1 ? 0 : 1;
                glBindFramebuffer(GL_FRAMEBUFFER, framebuffers_[target]);
                glBindTexture(GL_TEXTURE_2D, textures_[1 - target]);
            }
            // The weight is rounded down to an 8-bit step: 0.45 * 255 = 114.75 becomes 114, giving
            // alpha 114 / 255 ≈ 0.447.
            glUniform1f(weight_, float(int(weights[q] * kIntensity * 255)) / 255.0f);
            glDrawArrays(GL_TRIANGLE_STRIP, q * 4, 4);
        }
        glDisable(GL_BLEND);
        glFinish();
    }

private:
    // The source frame each run copies from.
    const bench::BareFramebuffer frame_;
    GLuint textures_[2] = {}, framebuffers_[2] = {};
    GLuint program_ = 0, vao_ = 0, buffer_ = 0;
    GLint weight_ = -1;
};

}  // namespace

// Locals are destroyed in reverse order, so bare and then ours free their GL objects while the
// context still exists.
int main() {
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "post_blur_bench: %s\n", error.c_str()), 1;
    DeviceBlur ours;
    if (!ours.create(*context)) return std::fprintf(stderr, "post_blur_bench: no device or targets\n"), 1;
    BareBlur bare;
    bench::Plan plan;
    // Thread CPU time: llvmpipe rasterizes the quads on this thread (see llvmpipe_threads.h).
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 40;
    bench::measureRatio("post: 17-quad blur of 1280x720 vs hand-written GL",
                        {"executePostProcess",
                         [&](int64_t units) {
                             for (int64_t i = 0; i < units; ++i) ours.run();
                         },
                         [&] { ours.takeBackContext(); }},
                        {"hand-written OpenGL",
                         [&](int64_t units) {
                             for (int64_t i = 0; i < units; ++i) bare.run();
                         },
                         [&] { bare.takeBackContext(); }},
                        plan, bench::Goal::atMost(1.2));
    return 0;
}
