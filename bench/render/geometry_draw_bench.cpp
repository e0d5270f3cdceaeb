// Drawing geometry the renderers build every frame, against bare OpenGL drawing the same result on the
// same context:
//   - 10,000 billboards sorted far to near and atlased, built and drawn per frame, against the finished
//     vertices uploaded and drawn by one hand-written program (goal: at most 1.5 times);
//   - a render block of 5,000 instances culled to the view cone, sorted and drawn, against drawing just
//     the visible instances with their matrices worked out beforehand (goal: at most 1.3 times).

#include <epoxy/gl.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/bare_framebuffer.h"
#include "common/bare_gl_state.h"
#include "common/interleaved_ratio.h"
#include "common/llvmpipe_threads.h"
#include "engine/engine.h"
#include "platform/dx/mesh.h"
#include "platform/gfx/device.h"
#include "platform/gfx/texture.h"
#include "platform/gfx/vertex_buffer.h"
#include "platform/os/gl_context.h"
#include "render/billboards/billboards_api.h"
#include "render/blocks/blocks_api.h"
#include "render/render_state.h"

namespace {

// Times two workloads on one headless context, each as a pair of sides that bench::measureRatio
// runs in turn. One side is our renderer doing the whole job every frame. The other is a floor of
// hand-written OpenGL that only draws a result prepared in advance. Every side has a run callback
// that loops the given frame count and ends each frame with glFinish, plus a take-back callback
// that resets the shared context after the other side used it. Both sides look from kEye toward
// kTarget, and kSize makes the device back buffer and the floor framebuffers 256 x 256.
constexpr int kSize = 256, kBillboards = 10000, kInstances = 5000;

GLuint compile(GLenum type, const char* source) {
    GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

// Links one vertex and one fragment shader into a program; both floor classes build their shaders
// through it.
GLuint program(const char* vs, const char* fs) {
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, vs));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, fs));
    glLinkProgram(p);
    return p;
}

// Copies the matrix bytes unchanged, so dx::Matrix and D3DMATRIX must share size and element
// order; main uses it to give the device the same view and projection that viewProjection
// multiplies.
D3DMATRIX toD3D(const dx::Matrix& m) {
    D3DMATRIX out;
    std::memcpy(&out, &m, sizeof out);
    return out;
}

// The camera both sides look through.
const dx::Vector3 kEye{0, 0, -30}, kTarget{0, 0, 0};
// The look-at view multiplied by the perspective projection, the single matrix the floors upload:
// field of view 0.8, aspect 1 for the square target, near plane 1, far plane 200.
dx::Matrix viewProjection() {
    return dx::matrixMultiply(dx::matrixLookAtLH(kEye, kTarget, {0, 1, 0}),
                              dx::matrixPerspectiveFovLH(0.8f, 1.0f, 1.0f, 200.0f));
}

// ---- billboards ----

struct BillboardScene {
    // Random centres shared by both sides.
    std::vector<dx::Vector3> positions;
    // Atlas cell per billboard, cycling 0, 1, 2, 3 to match tiles = 4.
    std::vector<float> cells;
    // Camera-facing axes worked out once from kEye and kTarget; ours passes this same basis every
    // frame, so neither side pays for it inside the timing.
    render::FacingBasis basis;
    std::vector<render::BillboardVertex> built;  // the floor's vertices, the same ours builds
};

// Seed 5 gives every run the same 10,000 centres in a 24-unit cube around the origin. The batch
// here has the fields ours rebuilds each frame, so buildBillboards yields the vertices the floor
// later uploads unchanged.
BillboardScene billboardScene() {
    BillboardScene s;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> unit(-12, 12);
    for (int i = 0; i < kBillboards; ++i) {
        s.positions.push_back({unit(rng), unit(rng), unit(rng)});
        s.cells.push_back(float(i % 4));
    }
    render::CameraState camera;
    camera.eye = kEye, camera.target = kTarget;
    s.basis = render::cameraFacingBasis(camera);
    render::BillboardBatch batch;
    batch.positions = s.positions, batch.size = 0.1f, batch.sortFarthestFirst = true, batch.tiles = 4,
    batch.cells = &s.cells;
    s.built = render::buildBillboards(batch, s.basis, kEye);
    return s;
}

// Floor for billboards: owns a program, vertex array, buffer and 2x2 nearest-filtered texture, and
// draws scene.built with one call. It holds only a reference to the scene, which must outlive it.
class BareBillboards {
public:
    explicit BareBillboards(const BillboardScene& scene)
        : scene_(scene), target_(kSize, kSize, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT) {
        // The vertex shader negates y and remaps depth from 0..w to -w..w, so z = 0 goes to -w and
        // z = w to w; the fragment shader multiplies the texel by the vertex colour.
        program_ = program(
            "#version 330 core\nlayout(location=0) in vec3 p; layout(location=1) in vec4 c; "
            "layout(location=2) in vec2 t;\n"
            "uniform mat4 m; out vec4 vc; out vec2 vt;\n"
            "void main() { vec4 q = vec4(p, 1.0) * m; gl_Position = vec4(q.x, -q.y, q.z * 2.0 - q.w, q.w); "
            "vc = c; vt = t; }\n",
            "#version 330 core\nin vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
            "void main() { o = texture(s, vt) * vc; }\n");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(1, &buffer_);
        glGenTextures(1, &texture_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        const uint32_t texels[4] = {0xff0000ffu, 0xff00ff00u, 0xffff0000u, 0xffffffffu};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // takeBack makes program_ current before the matrix upload, which glUniformMatrix4fv
        // needs; the uniform stays in the program, so later take-backs need not resend it.
        takeBack();
        const dx::Matrix vp = viewProjection();
        glUniformMatrix4fv(glGetUniformLocation(program_, "m"), 1, GL_TRUE, &vp.m[0][0]);
    }
    ~BareBillboards() {
        glDeleteProgram(program_), glDeleteBuffers(1, &buffer_), glDeleteVertexArrays(1, &vao_),
            glDeleteTextures(1, &texture_);
    }
    // Restores GL defaults, then rebinds everything the floor draws with, since the device side
    // changes the same context between runs.
    void takeBack() {
        bench::restoreGlDefaults();
        target_.bind();
        glUseProgram(program_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        glBindTexture(GL_TEXTURE_2D, texture_);
        // The offsets assume BillboardVertex holds a float position at byte 0, four colour bytes
        // at 12 read as normalised 0..1 values, and two float texture coordinates at 16.
        const GLsizei stride = sizeof(render::BillboardVertex);
        glEnableVertexAttribArray(0), glEnableVertexAttribArray(1), glEnableVertexAttribArray(2);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(12));
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(16));
    }
    void draw() {
        // Uploads the whole vertex list every frame, as ours must after building it, then draws it
        // as triangles; glFinish keeps the frame's rasterization inside the timed run.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(scene_.built.size() * sizeof(render::BillboardVertex)),
                     scene_.built.data(), GL_STREAM_DRAW);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(scene_.built.size()));
        glFinish();
    }

private:
    const BillboardScene& scene_;
    const bench::BareFramebuffer target_;
    GLuint program_ = 0, vao_ = 0, buffer_ = 0, texture_ = 0;
};

// ---- render block ----

// A small box mesh, 12 triangles.
dx::Mesh* boxMesh(gfx::Device* device) {
    dx::Mesh* mesh = dx::Mesh::createFvf(12, 8, dx::D3DXMESH_MANAGED, D3DFVF_XYZ, device);
    void* p = nullptr;
    mesh->LockVertexBuffer(0, &p);
    auto* v = static_cast<float*>(p);
    // Bit 0 of the corner index picks the sign of x, bit 1 of y and bit 2 of z, giving a 0.4-unit
    // cube; corner 5 (binary 101) is (0.2, -0.2, 0.2).
    for (int i = 0; i < 8; ++i)
        v[i * 3] = (i & 1) ? 0.2f : -0.2f, v[i * 3 + 1] = (i & 2) ? 0.2f : -0.2f,
              v[i * 3 + 2] = (i & 4) ? 0.2f : -0.2f;
    mesh->UnlockVertexBuffer();
    // Two triangles on each of six faces, the same list main gives the floor.
    const uint16_t faces[36] = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
    mesh->LockIndexBuffer(0, &p);
    std::memcpy(p, faces, sizeof faces);
    mesh->UnlockIndexBuffer();
    mesh->sortByAttribute();
    return mesh;
}

// Floor for the render block: the constructor asks the block for its plan once and keeps one full
// matrix per visible instance; draw sends one matrix and one 36-index draw per instance.
class BareBlock {
public:
    BareBlock(const render::RenderBlock& block, const std::vector<float>& box,
              const std::vector<uint16_t>& faces)
        : target_(kSize, kSize, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL_ATTACHMENT) {
        program_ = program(
            "#version 330 core\nlayout(location=0) in vec3 p; uniform mat4 m;\n"
            "void main() { vec4 q = vec4(p, 1.0) * m; gl_Position = vec4(q.x, -q.y, q.z * 2.0 - q.w, q.w); "
            "}\n",
            "#version 330 core\nout vec4 o; void main() { o = vec4(1.0); }\n");
        location_ = glGetUniformLocation(program_, "m");
        glGenVertexArrays(1, &vao_);
        glGenBuffers(2, buffers_);
        glBindVertexArray(vao_);
        glBindBuffer(GL_ARRAY_BUFFER, buffers_[0]);
        // Sizes in bytes are 4 per float and 2 per 16-bit index. The element buffer is bound while
        // vao_ is bound, so the vertex array keeps it and draw needs no further binding.
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(box.size() * 4), box.data(), GL_STATIC_DRAW);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers_[1]);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(faces.size() * 2), faces.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 12, nullptr);
        // The visible set, near to far, with each instance's full matrix, worked out once.
        render::BlockDrawParameters p;
        p.cull = 1, p.sort = 1;
        const dx::Matrix vp = viewProjection();
        // Uses the same cull and sort flags main later passes to drawRenderBlock; entries not
        // visible are dropped, and each kept world matrix is multiplied by the view-projection
        // here.
        for (const auto& planned : block.plan(p, kEye, kTarget, dx::matrixIdentity()))
            if (planned.visible) matrices_.push_back(dx::matrixMultiply(planned.world, vp));
        takeBack();
    }
    ~BareBlock() { glDeleteProgram(program_), glDeleteBuffers(2, buffers_), glDeleteVertexArrays(1, &vao_); }
    void takeBack() {
        bench::restoreGlDefaults();
        target_.bind();
        // Depth testing is the one state the floor turns on beyond the defaults; the element
        // buffer comes back with vao_.
        glEnable(GL_DEPTH_TEST);
        glUseProgram(program_);
        glBindVertexArray(vao_);
    }
    void draw() {
        for (const dx::Matrix& m : matrices_) {
            // Transposed upload as for the billboards; each instance costs one uniform update and
            // one draw call.
            glUniformMatrix4fv(location_, 1, GL_TRUE, &m.m[0][0]);
            glDrawElements(GL_TRIANGLES, 36, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    // Count of instances in the view cone, printed by main.
    size_t visible() const { return matrices_.size(); }

private:
    const bench::BareFramebuffer target_;
    GLuint program_ = 0, vao_ = 0, buffers_[2] = {};
    GLint location_ = -1;
    std::vector<dx::Matrix> matrices_;
};

}  // namespace

// llvmpipe is set to rasterize on this thread before the headless context and device exist.
// engine.device holds the device while the render calls run and is cleared before the device is
// released.
int main() {
    bench::rasterizeOnCallingThread();
    std::string error;
    const std::unique_ptr<os::GlContext> context = os::createHeadlessContext(error);
    // Prints the context error and exits with 1; a device failure below does the same.
    if (!context) return std::fprintf(stderr, "geometry_draw_bench: %s\n", error.c_str()), 1;
    D3DPRESENT_PARAMETERS params{};
    params.BackBufferWidth = params.BackBufferHeight = kSize;
    params.BackBufferFormat = D3DFMT_A8R8G8B8;
    params.EnableAutoDepthStencil = 1;
    params.AutoDepthStencilFormat = D3DFMT_D24S8;
    gfx::Device* device = nullptr;
    if (FAILED(gfx::createDevice(*context, params, &device)))
        return std::fprintf(stderr, "geometry_draw_bench: no device\n"), 1;
    engine.device = device;
    // The same look-at and projection that viewProjection multiplies, given to the device
    // separately so both sides share one camera; the render state gets the same eye and target.
    const D3DMATRIX view = toD3D(dx::matrixLookAtLH(kEye, kTarget, {0, 1, 0}));
    const D3DMATRIX projection = toD3D(dx::matrixPerspectiveFovLH(0.8f, 1.0f, 1.0f, 200.0f));
    render::renderState.camera.eye = kEye, render::renderState.camera.target = kTarget;
    gfx::Texture* atlas = nullptr;
    device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &atlas, nullptr);
    // Runs before each of ours' runs: drops the device's record of GL state, because the floor
    // rebinds program, buffers and framebuffer on the shared context, then sets the camera and
    // turns off lighting and face culling.
    auto setUpDevice = [&] {
        device->invalidateGlState();
        device->SetTransform(D3DTS_VIEW, &view);
        device->SetTransform(D3DTS_PROJECTION, &projection);
        device->SetRenderState(D3DRS_LIGHTING, 0);
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    };
    bench::Plan plan;
    plan.clock = bench::Clock::ThreadCpu;  // llvmpipe rasterizes on this thread (llvmpipe_threads.h)
    plan.repetitions = 40;

    {
        // The scene is declared before bare, so it outlives the reference bare keeps to it.
        const BillboardScene scene = billboardScene();
        BareBillboards bare(scene);
        const bench::Side ours{"10,000 billboards built, sorted and drawn",
                               [&](int64_t frames) {
                                   for (int64_t f = 0; f < frames; ++f) {
                                       render::BillboardBatch batch;
                                       batch.positions = scene.positions, batch.size = 0.1f;
                                       batch.sortFarthestFirst = true, batch.tiles = 4,
                                       batch.cells = &scene.cells;
                                       render::drawBillboardBatch(*device, batch, scene.basis, kEye);
                                       glFinish();
                                   }
                               },
                               [&] {
                                   setUpDevice();
                                   // Binds the atlas on stage 0 for the billboards; the render
                                   // block's take-back unbinds it.
                                   device->SetTexture(0, atlas);
                               }};
        const bench::Side floor{"the same vertices by bare OpenGL",
                                [&](int64_t frames) {
                                    for (int64_t f = 0; f < frames; ++f) bare.draw();
                                },
                                [&] { bare.takeBack(); }};
        // The ratio is ours over the floor and must come out at most 1.5.
        bench::measureRatio("billboards: 10,000 sorted atlased billboards vs bare GL", ours, floor, plan,
                            bench::Goal::atMost(1.5));
    }
    {
        dx::Mesh* box = boxMesh(device);
        render::RenderBlock block;
        // Seed 9 places 5,000 instances in a 50-unit cube, each turned about the y axis by 0.1
        // times its index.
        std::mt19937 rng(9);
        std::uniform_real_distribution<float> unit(-25, 25);
        const render::MeshHandle handle = render::MeshHandle::create(box);
        for (int i = 0; i < kInstances; ++i) {
            render::RenderBlockItem item;
            item.position = {unit(rng), unit(rng), unit(rng)};
            item.axis = {0, 1, 0}, item.angle = float(i) * 0.1f;
            item.fullMesh = handle;
            block.items.push_back(item);
        }
        // The same corners and faces boxMesh writes into the mesh, built again for the floor's own
        // buffers.
        std::vector<float> corners;
        for (int i = 0; i < 8; ++i)
            corners.insert(corners.end(),
                           {(i & 1) ? 0.2f : -0.2f, (i & 2) ? 0.2f : -0.2f, (i & 4) ? 0.2f : -0.2f});
        const std::vector<uint16_t> faces = {0, 2, 1, 1, 2, 3, 4, 5, 6, 5, 7, 6, 0, 1, 4, 1, 5, 4,
                                             2, 6, 3, 3, 6, 7, 0, 4, 2, 2, 4, 6, 1, 3, 5, 3, 7, 5};
        BareBlock bare(block, corners, faces);
        // Printed so the ratio can be read against how many instances the floor actually draws.
        std::printf("render block: %zu of %d instances in the view cone\n", bare.visible(), kInstances);
        render::BlockDrawParameters p;
        p.cull = 1, p.sort = 1;
        const bench::Side ours{"render block of 5,000: culled, sorted, drawn",
                               [&](int64_t frames) {
                                   for (int64_t f = 0; f < frames; ++f) {
                                       // Culling, sorting and drawing all happen inside each timed
                                       // frame.
                                       render::drawRenderBlock(block, p);
                                       glFinish();
                                   }
                               },
                               [&] {
                                   setUpDevice();
                                   // The boxes use no texture; this also unbinds the atlas left
                                   // from the billboards.
                                   device->SetTexture(0, nullptr);
                               }};
        const bench::Side floor{"the visible set by bare OpenGL",
                                [&](int64_t frames) {
                                    for (int64_t f = 0; f < frames; ++f) bare.draw();
                                },
                                [&] { bare.takeBack(); }};
        bench::measureRatio("blocks: render block of 5,000 instances vs bare GL drawing the visible set",
                            ours, floor, plan, bench::Goal::atMost(1.3));
        block.items.clear();
    }
    // The atlas is unbound before it is released, and engine.device is cleared before the device
    // goes.
    device->SetTexture(0, nullptr);
    atlas->Release();
    engine.device = nullptr;
    device->Release();
    return 0;
}
