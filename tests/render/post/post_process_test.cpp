// The post-processing blur seen through pixels: one bright pixel, additive blending weighted by the
// texture factor's alpha, and the ping-pong between the two textures simulated here step by step.

#include <cmath>

#include "../textures/texture_fixture.h"
#include "platform/gfx/vertex_buffer.h"
#include "render/post/post_process.h"

namespace render::testing {
namespace {

constexpr int kWidth = 32, kHeight = 24;

// One channel of a kWidth x kHeight picture, in 0..255.
using Plane = std::vector<double>;

// Bilinear sample at texel-space (sx, sy) (texel centres on whole numbers), clamped at the edges.
double sample(const Plane& p, double sx, double sy) {
    const int x0 = int(std::floor(sx)), y0 = int(std::floor(sy));
    const double fx = sx - x0, fy = sy - y0;
    auto at = [&](int x, int y) {
        return p[size_t(std::clamp(y, 0, kHeight - 1)) * kWidth + size_t(std::clamp(x, 0, kWidth - 1))];
    };
    return (at(x0, y0) * (1 - fx) + at(x0 + 1, y0) * fx) * (1 - fy) +
           (at(x0, y0 + 1) * (1 - fx) + at(x0 + 1, y0 + 1) * fx) * fy;
}

// The quads of createBlur(w, h, s) and executePostProcess(A, B, k) on the CPU: quad i shifted by (dx, dy)
// covers pixels dx <= X < w + dx (Direct3D's fill rule on the quad's edges), and a pixel centre X reads
// the source at texel-space X - dx - 1/2 (the quad's texture coordinates run 0..1 from its edges, which
// lie on pixel centres); each draw adds source x alpha / 255 with alpha = trunc(weight x k x 255), on
// 8-bit values. Switch -1: draw into A reading B; -2: into B reading A.
Plane simulate(const Plane& frame, double s, double k) {
    const double f = kWidth / 128.0 * s * 2, g = kWidth / 128.0 * s * 3;
    const struct {
        double dx, dy, weight;
        int sw;
    } quads[17] = {{0, 0, 0.3, 0},       {f, 0, 0.6, 0},  {-f, 0, 0.6, 0}, {2 * f, 0, 0.45, -1},
                   {-2 * f, 0, 0.45, 0}, {g, 0, 0.6, -2}, {-g, 0, 0.6, 0}, {2 * g, 0, 0.45, -2},
                   {-2 * g, 0, 0.45, 0}, {0, f, 0.6, -1}, {0, -f, 0.6, 0}, {0, 2 * f, 0.45, -2},
                   {0, -2 * f, 0.45, 0}, {0, g, 0.6, -2}, {0, -g, 0.6, 0}, {0, 2 * g, 0.45, -1},
                   {0, -2 * g, 0.45, 0}};
    Plane a = frame, b(frame.size(), 0.0);
    Plane* target = &b;
    const Plane* source = &a;
    for (const auto& q : quads) {
        if (q.sw == -1) target = &a, source = &b;
        if (q.sw == -2) target = &b, source = &a;
        const double alpha = std::trunc(float(q.weight) * float(k) * 255.0f);
        const Plane read = *source;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                if (x < q.dx || x >= kWidth + q.dx || y < q.dy || y >= kHeight + q.dy) continue;
                double& out = (*target)[size_t(y) * kWidth + x];
                // The blend works on 8-bit values: the sampled colour and the factor become bytes first.
                const double colour = std::round(sample(read, x - q.dx - 0.5, y - q.dy - 0.5));
                out = std::min(255.0, out + std::round(colour * alpha / 255));
            }
    }
    return a;
}

class PostProcess : public TextureApiTest {
protected:
    // Additive blending weighted by the texture factor's alpha; the frame is black with one white pixel at
    // (15, 11). Returns the red channel of the first texture after the blur, with the given s and k.
    Plane blur(double s, double k) {
        run(R"(
            texture first = createRenderTarget(32, 24);
            texture second = createRenderTarget(32, 24);
            setSharedTexture("a", first);
            setSharedTexture("b", second);
        )");
        device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xff000000u, 1, 0);
        drawQuadAt(15, 11, 16, 12, 0xffffffffu);
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
        device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
        device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
        device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_WRAP);
        device->SetSamplerState(0, D3DSAMP_MAGFILTER, D3DTEXF_POINT);
        run("postProcess p = createBlur(32, 24, " + std::to_string(s) + ");\n" +
            "texture first = getSharedTexture(\"a\"), second = getSharedTexture(\"b\");\n" +
            "p.executePostProcess(first, second, " + std::to_string(k) + ");");
        device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
        const auto level = texels(renderState.textures.sharedTextures["a"].get());
        Plane red(level.size());
        for (size_t i = 0; i < level.size(); ++i) red[i] = double((level[i] >> 16) & 0xff);
        return red;
    }
};

// s = 4 on a 32-pixel target: f = 2 and g = 3 pixels, so the quads sit at offsets 0, +-2, +-3, +-4, +-6
// along x and y; through the ping-pong each pass reads what the earlier ones wrote, so the bright pixel
// spreads over the picture as the simulation works out. The device's blending rounds 8-bit products up
// where the simulation rounds to nearest, and that difference travels along the passes: a few steps at
// most, always upward.
TEST_F(PostProcess, OneBrightPixelSpreadsAsTheSimulationWorksOut) {
    const Plane result = blur(4.0, 1.0);
    Plane frame(size_t(kWidth) * kHeight, 0.0);
    frame[size_t(11) * kWidth + 15] = 255;
    const Plane expected = simulate(frame, 4.0, 1.0);
    int wrong = 0;
    for (size_t i = 0; i < expected.size(); ++i)
        wrong += result[i] - expected[i] > 4 || result[i] - expected[i] < -1;
    EXPECT_EQ(wrong, 0);
    // The quads' own offsets from the bright pixel carry their weights: 0.3 at the centre (plus the frame
    // itself), the +-f and +-g quads more than the +-2f and +-2g ones along each axis.
    auto at = [&](int x, int y) { return result[size_t(y) * kWidth + x]; };
    EXPECT_EQ(at(15, 11), 255);
    EXPECT_GT(at(15, 11 + 3) + at(15, 11 - 3), at(15, 11 + 6) + at(15, 11 - 6));
    // The state afterwards: depth writes on, the back buffer as target, no texture on stage 0, the sampler
    // as it was.
    EXPECT_EQ(deviceRenderState(D3DRS_ZWRITEENABLE), 1u);
    gfx::BaseTexture* bound = nullptr;
    device->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    DWORD address = 0, filter = 0;
    device->GetSamplerState(0, D3DSAMP_ADDRESSU, &address);
    device->GetSamplerState(0, D3DSAMP_MAGFILTER, &filter);
    EXPECT_EQ(address, DWORD(D3DTADDRESS_WRAP));
    EXPECT_EQ(filter, DWORD(D3DTEXF_POINT));
    gfx::Surface* target = nullptr;
    device->GetRenderTarget(0, &target);
    EXPECT_EQ(target->desc().Width, 32u);
    EXPECT_EQ(target->desc().Usage & D3DUSAGE_RENDERTARGET, D3DUSAGE_RENDERTARGET);
    EXPECT_EQ(target->texture(), nullptr);
    target->Release();
}

// k = 0 draws every quad with zero factor alpha: the first texture keeps the copied frame.
TEST_F(PostProcess, ZeroIntensityLeavesTheCopiedFrame) {
    const Plane result = blur(4.0, 0.0);
    for (size_t i = 0; i < result.size(); ++i)
        EXPECT_EQ(result[i], i == size_t(11) * kWidth + 15 ? 255.0 : 0.0) << i;
}

// The quads as built: 1904 bytes, quad 0 the full target, the vertical offsets from the width (1024 x 512,
// s = 1: f = 16 pixels both ways), white vertices, and the fixed fields.
TEST_F(PostProcess, CreateBlurBuildsTheQuadTable) {
    const PostProcessHandle blur = createBlur(1024, 512, 1.0);
    ASSERT_NE(blur.get(), nullptr);
    const PostProcessData& data = *blur.get();
    EXPECT_EQ(data.fvf, 0x144u);
    EXPECT_EQ(data.stride, 28u);
    EXPECT_EQ(data.bytesPerQuad, 112u);
    EXPECT_EQ(data.quadBuffer->storage().size(), 1904u);
    const auto* v = reinterpret_cast<const float*>(data.quadBuffer->storage().bytes());
    auto x = [&](int quad, int corner) { return v[(quad * 4 + corner) * 7 + 0]; };
    auto y = [&](int quad, int corner) { return v[(quad * 4 + corner) * 7 + 1]; };
    EXPECT_EQ(x(0, 3), 1024.0f);
    EXPECT_EQ(y(0, 3), 512.0f);
    EXPECT_EQ(x(1, 0), 16.0f);    // +f
    EXPECT_EQ(x(7, 0), 48.0f);    // +2g, g = 24
    EXPECT_EQ(y(9, 0), 16.0f);    // +f vertically, from the width
    EXPECT_EQ(y(16, 0), -48.0f);  // -2g
    uint32_t colour = 0;
    std::memcpy(&colour, &v[4], 4);
    EXPECT_EQ(colour, 0xffffffffu);
    EXPECT_FLOAT_EQ(data.weights[0], 0.3f);
    EXPECT_EQ(data.targetSwitch[15], -1);
    // s = 0 stacks every quad on quad 0.
    const PostProcessHandle still = createBlur(64, 64, 0.0);
    const auto* w = reinterpret_cast<const float*>(still->quadBuffer->storage().bytes());
    for (int quad = 0; quad < 17; ++quad) EXPECT_EQ(w[quad * 4 * 7], 0.0f) << quad;
}

}  // namespace
}  // namespace render::testing
