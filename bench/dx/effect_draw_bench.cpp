// The cost of drawing with an effect: a frame of 10,000 small quads inside one pass of an effect, one
// parameter (a colour) set and committed before every draw, against the same frame as bare OpenGL calls
// (one hand-written program with the same transform and colour, a uniform, a buffer upload and a draw
// per quad) on the same context. Goal: at most 1.5 times the bare cost.

#include <epoxy/gl.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/bare_framebuffer.h"
#include "common/bare_gl_state.h"
#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "platform/dx/effect.h"
#include "platform/dx/shader_cache.h"
#include "platform/gfx/device.h"
#include "platform/os/gl_context.h"

namespace {

// kSize is the side of the square target on both sides; kDraws is the number of quads in one
// frame.
constexpr int kSize = 256, kDraws = 10000;

struct Vertex {
    float x, y, z;
};

// Lays the quads out on a 100 x 100 grid in clip space, each a square 0.03 wide; i = 250 gives
// column 50 and row 2, so x = 0 and y = 2/50 - 1 = -0.96. The vertex order makes two triangles as
// a strip.
void quad(int i, Vertex out[4]) {
    const float x = float(i % 100) / 50.0f - 1.0f, y = float(i / 100 % 100) / 50.0f - 1.0f, s = 0.03f;
    const Vertex q[4] = {{x, y + s, 0.5f}, {x + s, y + s, 0.5f}, {x, y, 0.5f}, {x + s, y, 0.5f}};
    for (int k = 0; k < 4; ++k) out[k] = q[k];
}

// Red cycles every 256 draws and green steps once per 256; i = 300 gives red 44/255 and green
// 1/255.
void color(int i, float c[4]) {
    c[0] = float(i % 256) / 255.0f;
    c[1] = float(i / 256 % 256) / 255.0f;
    c[2] = 0.5f;
    c[3] = 1.0f;
}

// The vertex shader only transforms by WorldViewProjection and the pixel shader returns Tint, so
// Tint is the one value that changes per draw; culling is off so both triangles of each quad are
// drawn.
constexpr const char* kEffect = R"(
float4x4 WorldViewProjection;
float4 Tint;
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }
float4 PS() : COLOR { return Tint; }
technique T { pass P { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); CullMode = None; } }
)";

// Our side: a device, one effect built from kEffect, and the Tint handle looked up once. create
// must succeed before draw or takeBackContext is called.
class EffectFrame {
public:
    bool create(os::GlContext& context) {
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = params.BackBufferHeight = kSize;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.EnableAutoDepthStencil = 1;
        // A D24S8 depth-stencil, matching the GL_DEPTH24_STENCIL8 attachment of the bare side's
        // target.
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (FAILED(gfx::createDevice(context, params, &device_))) return false;
        std::vector<std::string> errors;
        effect_ = dx::Effect::create(*device_, kEffect, "bench.fx", {}, &cache_, errors);
        if (!effect_) return false;
        D3DMATRIX identity{};
        // Zero-initialised, then the diagonal set to 1, so positions pass through unchanged, as
        // with the bare side's identity.
        for (int k = 0; k < 4; ++k) identity.m[k][k] = 1.0f;
        effect_->SetMatrix(effect_->GetParameterByName(dx::kNoHandle, "WorldViewProjection"), identity);
        // Looked up once here so draw does no name lookup per quad.
        tint_ = effect_->GetParameterByName(dx::kNoHandle, "Tint");
        device_->SetFVF(D3DFVF_XYZ);
        return true;
    }
    ~EffectFrame() {
        // The effect was created on device_, so it is released before the device.
        effect_.reset();
        if (device_) device_->Release();
    }
    EffectFrame() = default;
    EffectFrame(const EffectFrame&) = delete;
    EffectFrame& operator=(const EffectFrame&) = delete;

    // The bare side has changed GL bindings since our last frame, so the device must drop the GL
    // state it tracks before drawing again.
    void takeBackContext() { device_->invalidateGlState(); }

    void draw() {
        Vertex vertices[4];
        uint32_t passes = 0;
        effect_->Begin(&passes, 0);
        // One Begin and one BeginPass per frame, around all 10,000 draws; only pass 0 is used.
        effect_->BeginPass(0);
        for (int i = 0; i < kDraws; ++i) {
            float c[4];
            color(i, c);
            effect_->SetVector(tint_, c);
            // Inside a pass the new Tint reaches the draw after CommitChanges, so every quad pays
            // for both calls.
            effect_->CommitChanges();
            quad(i, vertices);
            device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(Vertex));
        }
        effect_->EndPass();
        effect_->End();
        // Waits until the GL work is done, so the measured time includes rasterizing the frame and
        // not only queuing commands.
        glFinish();
    }

private:
    gfx::Device* device_ = nullptr;
    dx::ShaderCache cache_{"-"};
    std::unique_ptr<dx::Effect> effect_;
    dx::EffectHandle tint_ = dx::kNoHandle;
};

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

class BareOpenGLFrame {
public:
    // The bare side draws into its own framebuffer of the same size with a depth-stencil
    // attachment.
    BareOpenGLFrame() : target_(kSize, kSize, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT) {
        const char* vs =
            "#version 330 core\nlayout(location = 0) in vec3 a_position; uniform mat4 u_wvp;\n"
            "void main() { vec4 p = vec4(a_position, 1.0) * u_wvp; gl_Position = vec4(p.x, -p.y, p.z * 2.0 - "
            "p.w, "
            "p.w); }\n";
        const char* fs =
            "#version 330 core\nuniform vec4 u_tint; out vec4 o_color;\nvoid main() { o_color = u_tint; }\n";
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fs));
        glLinkProgram(program_);
        // The program, identity matrix, vertex array and buffer are set up once; takeBackContext
        // binds them again before each run.
        glUseProgram(program_);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        glUniformMatrix4fv(glGetUniformLocation(program_, "u_wvp"), 1, GL_FALSE, identity);
        tint_ = glGetUniformLocation(program_, "u_tint");
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
    }
    ~BareOpenGLFrame() {
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteProgram(program_);
        glDeleteBuffers(1, &buffer_);
        glDeleteVertexArrays(1, &vao_);
    }
    BareOpenGLFrame(const BareOpenGLFrame&) = delete;
    BareOpenGLFrame& operator=(const BareOpenGLFrame&) = delete;

    void takeBackContext() {
        // Resets the GL state the device left behind, then binds the target, depth test, program,
        // vertex array and buffer again; without this the bare frame would draw with the device's
        // bindings.
        bench::restoreGlDefaults();
        target_.bind();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    }

    void draw() {
        Vertex vertices[4];
        for (int i = 0; i < kDraws; ++i) {
            float c[4];
            color(i, c);
            glUniform4fv(tint_, 1, c);
            quad(i, vertices);
            // Uploads the 48 bytes of one quad (4 vertices of 12 bytes) per draw, the bare
            // counterpart of the vertices DrawPrimitiveUP takes from memory.
            glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        // Same wait as the effect side, so both frames are timed to completion.
        glFinish();
    }

private:
    const bench::BareFramebuffer target_;
    GLuint buffer_ = 0, vao_ = 0, program_ = 0;
    GLint tint_ = -1;
};

}  // namespace

int main() {
    // llvmpipe rasterizes on this thread, so thread CPU time includes rasterization.
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "effect_draw_bench: %s\n", error.c_str()), 1;
    EffectFrame effect;
    if (!effect.create(*context)) return std::fprintf(stderr, "effect_draw_bench: no device or effect\n"), 1;
    BareOpenGLFrame bare;

    const bench::Side ours{"effect frame",
                           [&](int64_t frames) {
                               for (int64_t i = 0; i < frames; ++i) effect.draw();
                           },
                           [&] { effect.takeBackContext(); }};
    const bench::Side floor{"bare OpenGL frame",
                            [&](int64_t frames) {
                                for (int64_t i = 0; i < frames; ++i) bare.draw();
                            },
                            [&] { bare.takeBackContext(); }};
    // Thread CPU time with llvmpipe rasterizing on this thread, as the fixed-function bench measures.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    plan.repetitions = 120;
    // The ratio is the effect frame over the bare frame, and the goal allows at most 1.5.
    bench::measureRatio("dx: 10,000 effect draws with a parameter change each vs bare GL", ours, floor, plan,
                        bench::Goal::atMost(1.5));
    return 0;
}
