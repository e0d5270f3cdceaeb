/*
 * Tests dx::MatrixStack, which starts as one identity matrix, copies the top on push, and never
 * pops its last level. The plain transforms apply after what is on top, and the Local variants
 * apply before it. apply() runs a point through the top matrix so that the order shows in the
 * numbers.
 */
#include <gtest/gtest.h>

#include "platform/dx/matrix_stack.h"

namespace {

using namespace dx;

// The w component is dropped; the transforms used here leave it at 1.
Vector3 apply(const MatrixStack& s, Vector3 p) {
    Vector4 r = vec3Transform(p, s.getTop());
    return {r.x, r.y, r.z};
}

TEST(DxMatrixStack, StartsAsOneIdentityAndNeverEmpties) {
    MatrixStack s;
    EXPECT_EQ(s.depth(), 1);
    EXPECT_EQ(s.getTop().m[0][0], 1.0f);
    EXPECT_EQ(s.getTop().m[3][0], 0.0f);
    // A pop at depth 1 leaves the single level in place.
    s.pop();
    EXPECT_EQ(s.depth(), 1);
}

TEST(DxMatrixStack, PushDuplicatesAndPopRestores) {
    MatrixStack s;
    s.translate(1, 2, 3);
    s.push();
    EXPECT_EQ(s.depth(), 2);
    EXPECT_EQ(s.getTop().m[3][1], 2.0f);
    // The test relies on a reference to a lower level staying valid across a later push, and
    // checks this below.
    Matrix& lower = s.getTop();
    s.scale(2, 2, 2);
    s.push();  // the reference to a lower level survives a push
    EXPECT_EQ(lower.m[0][0], 2.0f);
    s.pop();
    s.pop();
    EXPECT_EQ(s.getTop().m[0][0], 1.0f);
    EXPECT_EQ(s.getTop().m[3][2], 3.0f);
}

TEST(DxMatrixStack, WorldAndLocalVariantsOrderTheirFactorsOppositely) {
    // World: the new transform applies after the existing one. Local: before it.
    MatrixStack world, local;
    world.scale(2, 2, 2);
    world.translate(1, 0, 0);
    local.scale(2, 2, 2);
    local.translateLocal(1, 0, 0);
    // World: 1 * 2 + 1 = 3. Local moves first: (1 + 1) * 2 = 4.
    EXPECT_FLOAT_EQ(apply(world, {1, 0, 0}).x, 3.0f);
    EXPECT_FLOAT_EQ(apply(local, {1, 0, 0}).x, 4.0f);

    MatrixStack r;
    r.translate(5, 0, 0);
    r.rotateAxisLocal({0, 0, 1}, 1.5707964f);  // rotate the point first, then move it
    Vector3 p = apply(r, {1, 0, 0});
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 1.0f, 1e-5f);
    MatrixStack w;
    w.translate(5, 0, 0);
    w.rotateAxis({0, 0, 1}, 1.5707964f);  // move first, then rotate about the origin
    p = apply(w, {1, 0, 0});
    // (1, 0, 0) moves to (6, 0, 0), and a quarter turn about z takes it to (0, 6, 0).
    EXPECT_NEAR(p.x, 0.0f, 1e-5f);
    EXPECT_NEAR(p.y, 6.0f, 1e-5f);
}

TEST(DxMatrixStack, LoadAndMultiply) {
    MatrixStack s;
    s.loadMatrix(matrixScaling(3, 3, 3));
    s.multMatrix(matrixTranslation(0, 1, 0));
    // y = 1 scaled by 3 and then moved up 1 gives 4. The local move comes first: (1 + 1) * 3 + 1 =
    // 7. Then the local y scale by 2: (2 + 1) * 3 + 1 = 10.
    EXPECT_FLOAT_EQ(apply(s, {0, 1, 0}).y, 4.0f);
    s.multMatrixLocal(matrixTranslation(0, 1, 0));
    EXPECT_FLOAT_EQ(apply(s, {0, 1, 0}).y, 7.0f);
    s.scaleLocal(1, 2, 1);
    EXPECT_FLOAT_EQ(apply(s, {0, 1, 0}).y, 10.0f);
    s.loadIdentity();
    EXPECT_FLOAT_EQ(apply(s, {0, 1, 0}).y, 1.0f);
}

}  // namespace
