// Drawing with a bound effect while the script holds that effect's pass open (its own begin and
// beginPass around the call). The renderer cannot begin the effect again, so it draws inside the script's
// pass; like a render block, which binds and commits every instance's matrices, it must commit what it
// bound before it draws, or the pass's shaders would place the object by whatever matrices the pass
// received last.

#include <gtest/gtest.h>

#include "../meshes/meshes_fixture.h"

namespace render {
namespace {

using EffectInScriptPass = testing::MeshesApiTest;

// Places vertices by the bound world-view-projection alone (the fixed-function transform plays no part)
// and paints them green: where a draw lands shows which matrices reached the shader.
constexpr const char* kPlacedEffect = R"(
float4x4 WorldViewProjection;
float4 VS(float4 p : POSITION) : POSITION { return mul(p, WorldViewProjection); }
float4 PS() : COLOR { return float4(0, 1, 0, 1); }
technique T { pass P0 { VertexShader = compile vs_2_0 VS(); PixelShader = compile ps_2_0 PS(); } }
)";

struct Case {
    const char* what;
    std::string drawsInPass;     // script lines run between the script's beginPass and endPass
    std::vector<float> greenAt;  // world x of what must be painted, on the row of y = 0
    std::vector<float> blackAt;
};

TEST_F(EffectInScriptPass, EveryObjectIsDrawnWithTheMatricesItBound) {
    const std::string fx = writeFile("placed.fx", kPlacedEffect);
    // Seen from 5 before the origin with a 90° field and a 4:3 back buffer of 32 columns, world x at depth
    // 0 lands on column (x / (5 · 4/3) + 1) · 16.
    auto columnOf = [](float x) { return int((x / (5 * 4.0f / 3) + 1) * 16); };
    const std::vector<Case> cases = {
        // Both instances are inside the cone (cosines 0.89 and 0.93 against 0.8); each is drawn where its
        // own world puts it, and the space between them stays empty.
        {"render block",
         "renderBlock b = createRenderBlock();\n"
         "b.addObject(pot, 0, vector3(-2.5, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, s);\n"
         "b.addObject(pot, 0, vector3(2, 0, 0), vector3(0, 0, 0), vector3(0, 1, 0), 0, s);\n"
         "b.drawZRangeForEffect(1, 0, -9e9, 9e9, 0.8, 0, e);\n",
         {-2.5f, 2.0f},
         {0.0f}},
        // A camera-facing quad (half-size 0.5) drawn twice: each draw commits its own sprite world.
        {"vertex buffer sprites",
         "vertexBuffer q = createTexturedQuad();\n"
         "q.draw2DWithEffect(vector3(-2.5, 0, 0), 0.5, e);\n"
         "q.draw2DWithEffect(vector3(2, 0, 0), 0.5, e);\n",
         {-2.5f, 2.0f},
         {0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        draws.clear();
        run(R"(
            setCameraPos(vector3(0, 0, -5));
            setCameraTarget(vector3(0, 0, 0));
            setCameraUp(vector3(0, 1, 0));
            matrix4 p; p.perspective(1.5707963, 0, 1, 100); setProjectionMatrix(p);
            matrix4 w; w.identity(); setWorldMatrix(w);
            drawOp_noCull();
            mesh pot = createTeapot();
            vector3 s(0.6, 0.6, 0.6);
            effect e = createEffectFromFile(")" +
            fx + R"(");
            DXbeginScene();
            clearAllBuffers(color(0, 0, 0, 1));
            uint passes = 0;
            e.begin(passes, 0);
            e.beginPass(0);
        )" + c.drawsInPass +
            R"(
            e.endPass();
            e.end();
            DXendScene();
        )");
        ASSERT_EQ(draws.size(), 2u);
        int width = 0, height = 0;
        const auto image = pixels(width, height);
        ASSERT_EQ(width, 32);
        auto greenInColumn = [&](float x) {
            int n = 0;
            for (int y = 0; y < height; ++y)
                n += image[size_t(y) * size_t(width) + size_t(columnOf(x))] == 0xff00ff00u;
            return n;
        };
        for (float x : c.greenAt) EXPECT_GT(greenInColumn(x), 0) << "x = " << x;
        for (float x : c.blackAt) EXPECT_EQ(greenInColumn(x), 0) << "x = " << x;
    }
}

}  // namespace
}  // namespace render
