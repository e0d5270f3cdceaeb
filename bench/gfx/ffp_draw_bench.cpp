// The cost of the fixed-function pipeline per draw: a frame of 10,000 small textured, lit quads drawn with
// DrawPrimitiveUP, the world matrix changing every 10 draws, against the same frame issued as bare
// OpenGL calls (one hand-written program doing the same lighting and texturing, a buffer upload and a
// draw per quad, a uniform per world change) on the same context. Goal: at most 1.5 times the bare cost.

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "common/bare_framebuffer.h"
#include "common/bare_gl_state.h"
#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"
#include "platform/os/gl_context.h"

namespace {

constexpr int kSize = 256, kDraws = 10000, kDrawsPerChange = 10;

struct Vertex {
    float x, y, z, nx, ny, nz, u, v;
};
constexpr DWORD kFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;

// A quad of a few pixels somewhere on the target, from draw i.
void quad(int i, Vertex out[4]) {
    const float x = float(i % 100) / 50.0f - 1.0f, y = float(i / 100 % 100) / 50.0f - 1.0f, s = 0.03f;
    const Vertex q[4] = {{x, y + s, 0.5f, 0, 0, -1, 0, 0},
                         {x + s, y + s, 0.5f, 0, 0, -1, 1, 0},
                         {x, y, 0.5f, 0, 0, -1, 0, 1},
                         {x + s, y, 0.5f, 0, 0, -1, 1, 1}};
    for (int k = 0; k < 4; ++k) out[k] = q[k];
}

// Row-major world matrix: a small shift that changes with `step`.
void world(int step, float m[16]) {
    for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    m[12] = 0.001f * float(step % 7);
}

// Our side: the device with a texture, a directional light and a material, drawing through the
// fixed-function pipeline.
class FixedFunctionFrame {
public:
    bool create(os::GlContext& context) {
        D3DPRESENT_PARAMETERS params{};
        params.BackBufferWidth = params.BackBufferHeight = kSize;
        params.BackBufferFormat = D3DFMT_A8R8G8B8;
        params.EnableAutoDepthStencil = 1;
        params.AutoDepthStencilFormat = D3DFMT_D24S8;
        if (FAILED(gfx::createDevice(context, params, &device_))) return false;
        device_->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_, nullptr);
        device_->SetTexture(0, texture_);
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {0, 0, 1};
        device_->SetLight(0, &light);
        device_->LightEnable(0, 1);
        D3DMATERIAL9 material{};
        material.Diffuse = {1, 1, 1, 1};
        device_->SetMaterial(&material);
        device_->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device_->SetFVF(kFvf);
        return true;
    }
    ~FixedFunctionFrame() {
        if (!device_) return;
        device_->SetTexture(0, nullptr);
        if (texture_) texture_->Release();
        device_->Release();
    }
    FixedFunctionFrame() = default;
    FixedFunctionFrame(const FixedFunctionFrame&) = delete;
    FixedFunctionFrame& operator=(const FixedFunctionFrame&) = delete;

    // The bare side drew on the context since our last frame.
    void takeBackContext() { device_->invalidateGlState(); }

    void draw() {
        Vertex vertices[4];
        for (int i = 0; i < kDraws; ++i) {
            if (i % kDrawsPerChange == 0) {
                float m[16];
                world(i / kDrawsPerChange, m);
                device_->SetTransform(D3DTS_WORLD, reinterpret_cast<const D3DMATRIX*>(m));
            }
            quad(i, vertices);
            device_->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, vertices, sizeof(Vertex));
        }
        glFinish();
    }

private:
    gfx::Device* device_ = nullptr;
    gfx::Texture* texture_ = nullptr;
};

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// The floor: one hand-written program doing the same lighting and texturing, a buffer upload and a draw
// per quad, a uniform per world change.
class BareOpenGLFrame {
public:
    BareOpenGLFrame() : target_(kSize, kSize, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT) {
        glGenTextures(1, &texture_);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture_);
        std::vector<uint32_t> texels(16, 0xffffffffu);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        const char* vs =
            "#version 330 core\n"
            "layout(location = 0) in vec3 a_position; layout(location = 2) in vec3 a_normal;\n"
            "layout(location = 6) in vec2 a_uv;\n"
            "uniform mat4 u_world; uniform vec3 u_lightDirection;\n"
            "out vec4 v_color; out vec2 v_uv;\n"
            "void main() { vec4 p = vec4(a_position, 1.0) * u_world; gl_Position = vec4(p.x, -p.y, p.z * 2.0 "
            "- "
            "1.0, 1.0);\n"
            "  vec3 n = a_normal * mat3(u_world);\n"
            "  v_color = vec4(vec3(max(dot(n, -u_lightDirection), 0.0)), 1.0); v_uv = a_uv; }\n";
        const char* fs =
            "#version 330 core\nin vec4 v_color; in vec2 v_uv; uniform sampler2D u_texture; out vec4 "
            "o_color;\n"
            "void main() { vec4 t = texture(u_texture, v_uv); o_color = vec4(t.rgb * v_color.rgb, t.a); }\n";
        program_ = glCreateProgram();
        glAttachShader(program_, compile(GL_VERTEX_SHADER, vs));
        glAttachShader(program_, compile(GL_FRAGMENT_SHADER, fs));
        glLinkProgram(program_);
        glUseProgram(program_);
        glUniform1i(glGetUniformLocation(program_, "u_texture"), 0);
        glUniform3f(glGetUniformLocation(program_, "u_lightDirection"), 0, 0, 1);
        worldLocation_ = glGetUniformLocation(program_, "u_world");
        glGenVertexArrays(1, &vao_);
        glBindVertexArray(vao_);
        glGenBuffers(1, &buffer_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glEnableVertexAttribArray(0);
        glEnableVertexAttribArray(2);
        glEnableVertexAttribArray(6);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(12));
        glVertexAttribPointer(6, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), reinterpret_cast<void*>(24));
    }
    ~BareOpenGLFrame() {
        glBindVertexArray(0);
        glUseProgram(0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteProgram(program_);
        glDeleteBuffers(1, &buffer_);
        glDeleteVertexArrays(1, &vao_);
        glDeleteTextures(1, &texture_);
    }
    BareOpenGLFrame(const BareOpenGLFrame&) = delete;
    BareOpenGLFrame& operator=(const BareOpenGLFrame&) = delete;

    // The device drew on the context since our last frame: its bindings and switches go.
    void takeBackContext() {
        bench::restoreGlDefaults();
        target_.bind();
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, texture_);
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
    }

    void draw() {
        Vertex vertices[4];
        for (int i = 0; i < kDraws; ++i) {
            if (i % kDrawsPerChange == 0) {
                float m[16];
                world(i / kDrawsPerChange, m);
                glUniformMatrix4fv(worldLocation_, 1, GL_TRUE, m);
            }
            quad(i, vertices);
            glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STREAM_DRAW);
            glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        }
        glFinish();
    }

private:
    const bench::BareFramebuffer target_;
    GLuint texture_ = 0, buffer_ = 0, vao_ = 0, program_ = 0;
    GLint worldLocation_ = -1;
};

}  // namespace

int main() {
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    if (!context) return std::fprintf(stderr, "ffp_draw_bench: %s\n", error.c_str()), 1;
    FixedFunctionFrame fixedFunction;
    if (!fixedFunction.create(*context)) return std::fprintf(stderr, "ffp_draw_bench: no device\n"), 1;
    BareOpenGLFrame bare;

    const bench::Side ours{"fixed-function frame",
                           [&](int64_t frames) {
                               for (int64_t i = 0; i < frames; ++i) fixedFunction.draw();
                           },
                           [&] { fixedFunction.takeBackContext(); }};
    const bench::Side floor{"bare OpenGL frame",
                            [&](int64_t frames) {
                                for (int64_t i = 0; i < frames; ++i) bare.draw();
                            },
                            [&] { bare.takeBackContext(); }};
    // Thread CPU time: with llvmpipe rasterizing on this thread (see llvmpipe_threads.h) it holds the
    // whole frame, our calls, the driver and the rasterization, and not the time other processes hold the
    // core.
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;
    // A frame of 10,000 draws keeps the driver's memory busy and slows unevenly while other processes load
    // the machine; 120 pairs (about 12 s) keep the median within a few percent from run to run, where 60
    // let it move by 5%.
    plan.repetitions = 120;
    bench::measureRatio("gfx: 10,000 fixed-function draws vs bare GL", ours, floor, plan,
                        bench::Goal::atMost(1.5));
    return 0;
}
