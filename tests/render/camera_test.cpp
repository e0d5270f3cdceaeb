// The script camera against matrices built here from the camera's own vectors with the math library.

#include "platform/dx/math.h"
#include "render_fixture.h"

namespace render::testing {
namespace {

using Camera = RenderApiTest;

// Joins all nine vector components, the field of view, the interactive flag and one element each
// of the view and projection matrices into one string. Eye and target read 10 and 0 on every axis,
// up is (0, 1, 0), the field is 45, the camera is not interactive, and both checked matrix
// elements start at zero.
TEST_F(Camera, TheRecordStartsAtItsDocumentedValues) {
    EXPECT_EQ(
        run("vector3 p = getCameraPos(), a = getCameraTarget(), u = getCameraUp();"
            " record('' + p.x + p.y + p.z + ' ' + a.x + a.y + a.z + ' ' + u.x + u.y + u.z + ' ' + "
            "getCameraFOV()"
            " + ' ' + isInteractiveCamera() + ' ' + getCameraViewMatrix()._11 + getCameraProjMatrix()._44);"),
        "101010 000 010 45 0 00;");
}

// The view on the device and the copy kept in renderState.camera must both equal a look-at built
// here from the same eye, target and up. The script getter's _43 must match element [3][2].
TEST_F(Camera, SettersRebuildTheViewFromAllThreeVectors) {
    run("setCameraPos(vector3(1, 2, -5)); setCameraTarget(vector3(0, 1, 0)); setCameraUp(vector3(0, 0, 1));");
    const dx::Matrix expected = dx::matrixLookAtLH({1, 2, -5}, {0, 1, 0}, {0, 0, 1});
    expectMatrixNear(transform(D3DTS_VIEW), expected);
    expectMatrixNear(renderState.camera.view, expected);
    EXPECT_NEAR(std::stof(run("record('' + getCameraViewMatrix()._43);")), expected.m[3][2], 1e-4);
}

// With the interactive flag set, the setters leave the vectors at their start values and the
// device view unchanged. A tolerance of 0 demands an exact match.
TEST_F(Camera, AnInteractiveCameraIgnoresTheSetters) {
    renderState.camera.interactive = true;
    const D3DMATRIX viewBefore = transform(D3DTS_VIEW);
    EXPECT_EQ(run("setCameraPos(vector3(3, 3, 3)); setCameraTarget(vector3(1, 0, 0)); setCameraUp(vector3(1, "
                  "0, 0));"
                  " record('' + isInteractiveCamera());"),
              "1;");
    EXPECT_EQ(renderState.camera.eye.x, 10.0f);
    EXPECT_EQ(renderState.camera.target.x, 0.0f);
    EXPECT_EQ(renderState.camera.up.x, 0.0f);
    expectMatrixNear(transform(D3DTS_VIEW), viewBefore, 0);
}

// Inside the override, isInteractiveCamera reports 0 and the setters work. endCameraOverride
// reports 1 again and puts back the eye and the projection set on the device here, but not the
// view.
TEST_F(Camera, AnOverrideTakesTheCameraAndGivesItBack) {
    renderState.camera.interactive = true;
    const dx::Matrix projection = dx::matrixPerspectiveFovLH(1.0f, 2.0f, 1.0f, 50.0f);
    device->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(&projection));
    run("startCameraOverride(); record('' + isInteractiveCamera()); setCameraPos(vector3(0, 0, -3));"
        " setCameraPerspective(90, 1, 0.5, 10); endCameraOverride(); record('' + isInteractiveCamera());");
    EXPECT_EQ(test::callLog(), "0;1;");
    EXPECT_EQ(renderState.camera.eye.x, 10.0f) << "the vectors come back";
    EXPECT_EQ(renderState.camera.eye.z, 10.0f);
    expectMatrixNear(transform(D3DTS_PROJECTION), projection);
    // The override's view stays on the device until the camera is set again.
    expectMatrixNear(transform(D3DTS_VIEW), dx::matrixLookAtLH({0, 0, -3}, {0, 0, 0}, {0, 1, 0}));
}

// The aspect is engine.screenWidth times the script's factor over screenHeight, here 640 · 0.5 /
// 480 ≈ 0.667. The size goes back to 800 x 600 at the end so it does not stay on the engine.
TEST_F(Camera, PerspectiveUsesTheScreenAspectAndTheFixedDegreeConstant) {
    engine.screenWidth = 640;
    engine.screenHeight = 480;
    run("setCameraPerspective(60, 0.5, 0.25, 80);");
    // 60 degrees with the constant 3.1416 (not pi); aspect 640 * 0.5 / 480.
    const dx::Matrix expected = dx::matrixPerspectiveFovLH(60 * 3.1416f / 180, 640 * 0.5f / 480, 0.25f, 80);
    expectMatrixNear(transform(D3DTS_PROJECTION), expected);
    EXPECT_EQ(renderState.camera.fov, 60.0f);
    EXPECT_EQ(renderState.camera.nearPlane, 0.25f);
    EXPECT_EQ(renderState.camera.farPlane, 80.0f);
    EXPECT_EQ(renderState.camera.projection.m[0][0], 0.0f) << "the camera-path projection is not touched";
    EXPECT_EQ(run("record('' + getScreenWidth() + 'x' + getScreenHeight());"), "640x480;");
    engine.screenWidth = 800;
    engine.screenHeight = 600;
}

}  // namespace
}  // namespace render::testing
