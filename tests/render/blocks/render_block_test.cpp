// Render blocks: which instances a draw visits, in what order, with which world matrix; and the pixels of
// a culled instance beside a visible one.

#include "render/blocks/render_block.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../meshes/meshes_fixture.h"
#include "render/blocks/blocks_api.h"

namespace render {
namespace {

RenderBlock blockAt(const std::vector<dx::Vector3>& positions) {
    RenderBlock b;
    for (const dx::Vector3& p : positions) {
        RenderBlockItem item;
        item.position = p;
        b.items.push_back(item);
    }
    return b;
}

std::vector<uint32_t> order(const std::vector<PlannedInstance>& planned, bool visibleOnly = false) {
    std::vector<uint32_t> out;
    for (const auto& p : planned)
        if (!visibleOnly || p.visible) out.push_back(p.item);
    return out;
}

TEST(RenderBlock, OrderRangeAndCone) {
    const dx::Vector3 eye{0, 0, -10}, at{0, 0, 0};
    const RenderBlock block = blockAt({{0, 0, 0}, {0, 0, 10}, {0, 0, -5}, {21, 0, -10}});
    const dx::Matrix I = dx::matrixIdentity();
    struct Case {
        const char* what;
        BlockDrawParameters p;
        std::vector<uint32_t> visited, visible;
    };
    const std::vector<Case> cases = {
        {"insertion order, nothing culled", {0, 0}, {0, 1, 2, 3}, {0, 1, 2, 3}},
        {"far to near", {0, -1}, {3, 1, 0, 2}, {3, 1, 0, 2}},
        {"near to far", {0, 1}, {2, 0, 1, 3}, {2, 0, 1, 3}},
        // Distances 10, 20, 5, 21: a range of exactly 10..20 keeps its ends.
        {"range keeps its ends", {0, 0, 10, 20}, {0, 1}, {0, 1}},
        {"just beyond the range", {0, 0, 10, 19.999f}, {0}, {0}},
        // Item 3 is 90° off the view direction: outside a cone of cosine 0.5, unless near enough.
        {"cone", {1, 0}, {0, 1, 2, 3}, {0, 1, 2}},
        {"near distance overrides the cone", {1, 0, -9e9f, 9e9f, 0.5f, 21.5f}, {0, 1, 2, 3}, {0, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto planned = block.plan(c.p, eye, at, I);
        EXPECT_EQ(order(planned), c.visited);
        EXPECT_EQ(order(planned, true), c.visible);
    }
}

TEST(RenderBlock, WorldMatricesAndLevelOfDetail) {
    RenderBlock block;
    RenderBlockItem item;
    item.position = {10, 0, 0};
    item.pivot = {1, 0, 0};
    item.axis = {0, 0, 1};
    item.angle = 1.5707963f;
    item.scale = {2, 2, 2};
    block.items.push_back(item);
    const dx::Matrix W = dx::matrixTranslation(0, 5, 0);
    const auto planned = block.plan({}, {0, 0, -10}, {0, 0, 0}, W);
    ASSERT_EQ(planned.size(), 1u);
    // The origin: W moves it to (0, 5, 0), the pivot to (1, 5, 0), scaling to (2, 10, 0), a quarter turn
    // about z (clockwise looking along +z, as Direct3D turns) to (-10, 2, 0), then (0, 2, 0).
    const dx::Vector3 origin = dx::vec3TransformCoord({0, 0, 0}, planned[0].world);
    EXPECT_NEAR(origin.x, 0.0f, 1e-4f);
    EXPECT_NEAR(origin.y, 2.0f, 1e-4f);
    // An instance without a low-detail mesh never switches, however far.
    block.lodDistance = 1;
    EXPECT_FALSE(block.plan({}, {0, 0, -1000}, {0, 0, 0}, W)[0].lod);
}

using RenderBlockScriptTest = testing::MeshesApiTest;

TEST_F(RenderBlockScriptTest, BoundInstancesAreVisitedEvenWhenCulled) {
    // Drawn through the C++ entry the effect binding uses: every planned instance is bound.
    RenderBlock block = blockAt({{0, 0, 0}, {30, 0, -10}});
    block.items[0].fullMesh = MeshHandle();
    int bound = 0;
    renderState.camera.eye = {0, 0, -10};
    renderState.camera.target = {0, 0, 0};
    drawRenderBlock(block, {1, 0}, [&] { ++bound; });
    EXPECT_EQ(bound, 2);
    EXPECT_TRUE(draws.empty());  // no meshes
}

TEST_F(RenderBlockScriptTest, CulledInstanceBesideAVisibleOneLeavesItsPlaceEmpty) {
    device->SetRenderState(D3DRS_LIGHTING, 0);
    run(R"(
        setCameraPos(vector3(0, 0, -5));
        setCameraTarget(vector3(0, 0, 0));
        setCameraUp(vector3(0, 1, 0));
        matrix4 p; p.perspective(1.5707963, 0, 1, 100); setProjectionMatrix(p);
        drawOp_noCull();
        mesh pot = createTeapot();
        renderBlock b = createRenderBlock();
        b.addObject(pot, 0, vector3(-2.5, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
        b.addObject(pot, 0, vector3(4, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
        DXbeginScene();
        clearAllBuffers(color(0, 0, 0, 1));
        b.drawZRange(1, 0, -9e9, 9e9, 0.8, 0);
        DXendScene();
    )");
    // Seen from 5 before the origin, instance 0 is atan(2.5 / 5) off the view (cosine 0.894, inside a cone
    // of 0.8) and instance 1 atan(4 / 5) (cosine 0.781, outside).
    ASSERT_GT(std::cos(std::atan(2.5f / 5)), 0.8f);
    ASSERT_LT(std::cos(std::atan(4.0f / 5)), 0.8f);
    ASSERT_EQ(draws.size(), 1u);
    int width = 0, height = 0;
    const auto image = pixels(width, height);
    // Screen x of an instance's centre: (x / (5 · tan 45° · 4/3) + 1) · 16.
    auto columnOf = [](float x) { return int((x / (5 * 4.0f / 3) + 1) * 16); };
    auto lit = [&](int column) {
        int n = 0;
        for (int y = 0; y < height; ++y)
            n += (image[size_t(y) * size_t(width) + size_t(column)] & 0xffffff) != 0;
        return n;
    };
    EXPECT_GT(lit(columnOf(-2.5f)), 2);
    EXPECT_EQ(lit(columnOf(4.0f)), 0);
}

TEST_F(RenderBlockScriptTest, DeviceSeesTheInstancesInTheBlocksOrderWithTheirWorlds) {
    // Three teapots at distances 10, 20 and 5 from the camera, a world that moves everything by (0, 5, 0)
    // first, and instance 1 turned a quarter about y with a pivot: its world's translation row is
    // ((0, 5, 0) + pivot (1, 0, 0)) scaled by 2 and turned, then moved to its position.
    struct Case {
        const char* call;
        std::vector<int> order;  // instance numbers in drawing order
    };
    const std::vector<Case> cases = {
        {"b.draw(0, 0);", {0, 1, 2}},
        {"b.draw(0, -1);", {1, 0, 2}},
        {"b.draw(0, 1);", {2, 0, 1}},
        {"b.drawZRange(0, 1, 6, 20, 0.5, 0);", {0, 1}},
    };
    // Worked out by hand, in Direct3D's row-vector convention where (x, y, z) · R_y(90°) = (z, y, -x):
    // instance 1 goes (0, 5, 0) → (1, 5, 0) → (2, 10, 0) → (0, 10, -2) → (0, 10, 8).
    const float expected[3][3] = {{0, 5, 0}, {0, 10, 8}, {0, 5, -5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.call);
        draws.clear();
        run(std::string(R"(
            setCameraPos(vector3(0, 0, -10));
            setCameraTarget(vector3(0, 0, 0));
            matrix4 w; w.translation(vector3(0, 5, 0)); setWorldMatrix(w);
            mesh pot = createTeapot();
            renderBlock b = createRenderBlock();
            b.addObject(pot, 0, vector3(0, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
            b.addObject(pot, 0, vector3(0, 0, 10), vector3(1, 0, 0), vector3(0, 1, 0), 1.5707963,
                        vector3(2, 2, 2));
            b.addObject(pot, 0, vector3(0, 0, -5), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
        )") +
            c.call);
        ASSERT_EQ(draws.size(), c.order.size());
        for (size_t i = 0; i < draws.size(); ++i) {
            const int k = c.order[i];
            SCOPED_TRACE(k);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(draws[i].world.m[3][axis], expected[k][axis], 1e-4f) << axis;
        }
        // The world is the script's again afterwards.
        EXPECT_FLOAT_EQ(transform(D3DTS_WORLD).m[3][1], 5.0f);
    }
}

TEST_F(RenderBlockScriptTest, BoundEffectTakesEveryInstancesMatricesAndPaintsTheVisibleOne) {
    device->SetRenderState(D3DRS_LIGHTING, 0);
    const std::string fx = writeGreenEffect();
    run(R"(
        setCameraPos(vector3(0, 0, -5));
        setCameraTarget(vector3(0, 0, 0));
        setCameraUp(vector3(0, 1, 0));
        matrix4 p; p.perspective(1.5707963, 0, 1, 100); setProjectionMatrix(p);
        drawOp_noCull();
        mesh pot = createTeapot();
        effect e = createEffectFromFile(")" +
        fx + R"(");
        renderBlock b = createRenderBlock();
        b.addObject(pot, 0, vector3(-2.5, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
        b.addObject(pot, 0, vector3(4, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
        DXbeginScene();
        clearAllBuffers(color(0, 0, 0, 1));
        uint passes = 0;
        e.begin(passes, 0);
        e.beginPass(0);
        b.drawZRangeForEffect(1, 0, -9e9, 9e9, 0.8, 0, e);
        e.endPass();
        e.end();
        DXendScene();
    )");
    // As in the test above, instance 1 is outside the cone: not drawn, yet its matrices were bound last.
    ASSERT_EQ(draws.size(), 1u);
    const D3DMATRIX bound = effectWorld();
    EXPECT_FLOAT_EQ(bound.m[3][0], 4.0f);
    EXPECT_FLOAT_EQ(bound.m[0][0], 1.0f);
    int width = 0, height = 0;
    const auto image = pixels(width, height);
    const int column = int((-2.5f / (5 * 4.0f / 3) + 1) * 16);
    int green = 0;
    for (int y = 0; y < height; ++y)
        green += image[size_t(y) * size_t(width) + size_t(column)] == 0xff00ff00u;
    EXPECT_GT(green, 2);
    // An empty effect handle draws as the plain draw does.
    draws.clear();
    run(R"(
        mesh pot = createTeapot();
        effect none;
        renderBlock b = createRenderBlock();
        b.addObject(pot, 0, vector3(0, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
        b.addObject(pot, 0, vector3(4, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, vector3(1, 1, 1));
        b.drawForEffect(0, 0, none);
    )");
    EXPECT_EQ(draws.size(), 2u);
}

}  // namespace
}  // namespace render
