// The timeline puts a scene's transform, made from its extern settings, on the device's world transform
// around preRender and render, and puts the world back afterwards.

#include "timeline_render_fixture.h"

namespace demo::testing {
namespace {

class SceneTransform : public TimelineRenderTest {};

TEST_F(SceneTransform, SettingsBecomeTheWorldTransformDuringRender) {
    write("t.as",
          "void render(float t) { matrix4 m; getWorldMatrix(m);"
          " record(m._11 + ',' + m._12 + ',' + m._21 + ',' + m._22 + ',' + m._33 + ',' + m._41 + ','"
          " + m._42 + ',' + m._43); }\n");
    // Scale y by 2, turn a quarter about z, move 4 along x and 1 along z.
    write("main.demo",
          "5\n{LAYER\n{SCENE\nt t.as 0 10 4 0 0\nscript_scal_y 2\nscript_rot_z 1.5707963\n"
          "script_pos_x 4\nscript_pos_z 1\n}SCENE\n}LAYER\n{TIMETAGS\n}TIMETAGS\n\n{LIGHTS\n}LIGHTS\n");
    ASSERT_TRUE(demo->load("main.demo")) << messages;
    demo->startScenes();
    test::callLog().clear();
    host->time = 1;
    demo->renderFrame();
    // Row vectors: S · Rz(pi/2) · T. With Rz rows (c, s, 0), (-s, c, 0), (0, 0, 1) and c = 0, s = 1, the
    // scaled rows are (0, 1, 0) and (-2, 0, 0); the last row carries the position.
    float m[8] = {};
    ASSERT_EQ(std::sscanf(test::callLog().c_str(), "%f,%f,%f,%f,%f,%f,%f,%f", &m[0], &m[1], &m[2], &m[3],
                          &m[4], &m[5], &m[6], &m[7]),
              8)
        << test::callLog();
    const float expected[8] = {0, 1, -2, 0, 1, 4, 0, 1};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(m[i], expected[i], 1e-5) << i << ": " << test::callLog();

    // After the frame the world is what it was before the scene.
    const D3DMATRIX world = transform(D3DTS_WORLD);
    EXPECT_NEAR(world._11, 1, 1e-6);
    EXPECT_NEAR(world._41, 0, 1e-6);
}

}  // namespace
}  // namespace demo::testing
