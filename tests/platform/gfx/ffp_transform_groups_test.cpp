// The transforms reach a program in separate groups (world-view, projection, texture matrices, clip
// planes), each sent again only when it changed since that program last drew. A program that has already
// drawn must still follow a change to any one of them on its next draw.

#include <functional>

#include "ffp_fixture.h"

namespace gfx::testing {
namespace {

using TransformGroups = FfpTest;

struct Probe {
    int x, y;
    bool lit;
};

struct Case {
    const char* what;
    float half;      // the quad's half-size, in clip units under the identity transforms
    bool clipPlane;  // the plane x >= 0 (world space) is on from the first draw
    std::vector<Probe> before, after;
    std::function<void(Device&)> change;
};

TEST_F(TransformGroups, ADrawAfterOneGroupChangesFollowsIt) {
    // 64 × 48 pixels: clip x = -1..1 spans columns 0..64, so x = -0.75, -0.5, -0.25, 0, 0.25, 0.5, 0.75
    // fall on columns 8, 16, 24, 32, 40, 48, 56.
    const std::vector<Case> cases = {
        {"the world moves the quad right by 0.5",
         0.25f,
         false,
         {{32, 24, true}, {48, 24, false}},
         {{32, 24, false}, {48, 24, true}},
         [](Device& d) {
             D3DMATRIX world = identityMatrix();
             world._41 = 0.5f;
             d.SetTransform(D3DTS_WORLD, &world);
         }},
        {"the view moves it left by 0.5",
         0.25f,
         false,
         {{32, 24, true}, {16, 24, false}},
         {{32, 24, false}, {16, 24, true}},
         [](Device& d) {
             D3DMATRIX view = identityMatrix();
             view._41 = -0.5f;
             d.SetTransform(D3DTS_VIEW, &view);
         }},
        {"the projection halves it",
         0.25f,
         false,
         {{32, 24, true}, {26, 24, true}},
         {{32, 24, true}, {26, 24, false}},
         [](Device& d) {
             D3DMATRIX projection = identityMatrix();
             projection._11 = projection._22 = 0.5f;
             d.SetTransform(D3DTS_PROJECTION, &projection);
         }},
        {"the view carries the world-space clip plane with it",
         2.0f,
         true,
         {{12, 24, false}, {20, 24, false}, {48, 24, true}},
         {{12, 24, false}, {20, 24, true}, {48, 24, true}},
         [](Device& d) {
             D3DMATRIX view = identityMatrix();
             view._41 = -0.5f;
             d.SetTransform(D3DTS_VIEW, &view);
         }},
        {"a new clip plane keeps the other side",
         2.0f,
         true,
         {{16, 24, false}, {48, 24, true}},
         {{16, 24, true}, {48, 24, false}},
         [](Device& d) {
             const float plane[4] = {-1, 0, 0, 0};
             d.SetClipPlane(0, plane);
         }},
    };
    device->SetRenderState(D3DRS_LIGHTING, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const D3DMATRIX id = identityMatrix();
        for (D3DTRANSFORMSTATETYPE t : {D3DTS_WORLD, D3DTS_VIEW, D3DTS_PROJECTION})
            device->SetTransform(t, &id);
        const float keepPositiveX[4] = {1, 0, 0, 0};
        device->SetClipPlane(0, keepPositiveX);
        device->SetRenderState(D3DRS_CLIPPLANEENABLE, c.clipPlane ? 1 : 0);
        auto drawAndProbe = [&](const std::vector<Probe>& probes, const char* when) {
            device->Clear(0, nullptr, D3DCLEAR_TARGET, 0, 1.0f, 0);
            drawLitQuad(c.half, 0.5f);
            const auto image = pixels();
            for (const Probe& p : probes)
                EXPECT_EQ(at(image, p.x, p.y) & 0xffffff, p.lit ? 0xffffffu : 0u)
                    << when << " at column " << p.x;
        };
        drawAndProbe(c.before, "before the change");
        c.change(*device);
        drawAndProbe(c.after, "after the change");
    }
}

}  // namespace
}  // namespace gfx::testing
