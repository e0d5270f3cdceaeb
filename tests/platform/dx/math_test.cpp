// Expected values come from the published Direct3D formulas worked by hand, or from elementary rotation
// matrices written out here, never from the functions under test.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "platform/dx/math.h"

namespace {

using namespace dx;
constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kEps = 1e-5f;

Matrix rows(std::initializer_list<float> values) {
    Matrix m{};
    int i = 0;
    for (float v : values) m.m[i / 4][i % 4] = v, ++i;
    return m;
}

void expectMatrixNear(const Matrix& a, const Matrix& b, float eps = kEps) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], eps) << "element _" << r + 1 << c + 1;
}

void expectVecNear(const Vector3& a, const Vector3& b, float eps = kEps) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// The elementary left-handed rotations as the Direct3D documentation prints them.
Matrix rotX(float a) {
    float c = std::cos(a), s = std::sin(a);
    return rows({1, 0, 0, 0, 0, c, s, 0, 0, -s, c, 0, 0, 0, 0, 1});
}
Matrix rotY(float a) {
    float c = std::cos(a), s = std::sin(a);
    return rows({c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1});
}
Matrix rotZ(float a) {
    float c = std::cos(a), s = std::sin(a);
    return rows({c, s, 0, 0, -s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
}

TEST(DxVector, NormalizeScalesToUnitAndKeepsZero) {
    expectVecNear(vec3Normalize({3, 4, 0}), {0.6f, 0.8f, 0});
    expectVecNear(vec3Normalize({0, 0, -2}), {0, 0, -1});
    expectVecNear(vec3Normalize({0, 0, 0}), {0, 0, 0}, 0.0f);
}

TEST(DxVector, CrossAndDotFollowTheTextbook) {
    expectVecNear(vec3Cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
    expectVecNear(vec3Cross({1, 2, 3}, {4, 5, 6}), {-3, 6, -3});
    EXPECT_FLOAT_EQ(vec3Dot({1, 2, 3}, {4, 5, 6}), 32.0f);
    EXPECT_FLOAT_EQ(vec3Length({2, 3, 6}), 7.0f);
}

TEST(DxVector, HermiteBasisAtEndsAndMiddle) {
    Vector3 p1{0, 0, 0}, p2{1, 2, 4}, t1{1, 0, 0}, t2{0, 1, 0};
    expectVecNear(vec3Hermite(p1, t1, p2, t2, 0.0f), p1);
    expectVecNear(vec3Hermite(p1, t1, p2, t2, 1.0f), p2);
    // At s = 0.5 the basis is h1 = 0.5, h2 = 0.125, h3 = 0.5, h4 = -0.125.
    expectVecNear(vec3Hermite(p1, t1, p2, t2, 0.5f), {0.5f + 0.125f, 1.0f - 0.125f, 2.0f});
}

TEST(DxVector, TransformKeepsWTransformCoordDividesNormalIgnoresTranslation) {
    Matrix m = rows({2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 1, 10, 20, 30, 2});
    Vector4 p = vec3Transform({1, 1, 1}, m);
    EXPECT_FLOAT_EQ(p.x, 12);
    EXPECT_FLOAT_EQ(p.y, 23);
    EXPECT_FLOAT_EQ(p.z, 34);
    EXPECT_FLOAT_EQ(p.w, 3);
    expectVecNear(vec3TransformCoord({1, 1, 1}, m), {4, 23.0f / 3, 34.0f / 3});
    expectVecNear(vec3TransformNormal({1, 1, 1}, m), {2, 3, 4});
}

TEST(DxMatrix, MultiplyAppliesLeftOperandFirst) {
    // Scale by 2, then move by (1, 0, 0): the point (1, 0, 0) ends at (3, 0, 0).
    Matrix m = matrixMultiply(matrixScaling(2, 2, 2), matrixTranslation(1, 0, 0));
    Vector4 p = vec3Transform({1, 0, 0}, m);
    EXPECT_FLOAT_EQ(p.x, 3);
    Matrix other = matrixMultiply(matrixTranslation(1, 0, 0), matrixScaling(2, 2, 2));
    EXPECT_FLOAT_EQ(vec3Transform({1, 0, 0}, other).x, 4);
}

TEST(DxMatrix, InverseOfKnownMatrices) {
    float det = 0;
    Matrix out;
    // diag(2, 4, 8) with a translation: inverse scales by halves and moves back.
    Matrix m = rows({2, 0, 0, 0, 0, 4, 0, 0, 0, 0, 8, 0, 6, 8, 16, 1});
    ASSERT_TRUE(matrixInverse(out, &det, m));
    EXPECT_FLOAT_EQ(det, 64.0f);
    expectMatrixNear(out, rows({0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.125f, 0, -3, -2, -2, 1}));

    // A dense matrix: the product with its inverse is the identity; expanding along the second row gives
    // 1·0 - 3·3 = -9 for the determinant.
    Matrix dense = rows({1, 2, 0, 1, 0, 1, 3, 0, 2, 0, 1, 1, 1, 1, 1, 0});
    ASSERT_TRUE(matrixInverse(out, &det, dense));
    EXPECT_NEAR(det, -9.0f, 1e-5f);
    expectMatrixNear(matrixMultiply(dense, out), matrixIdentity());
}

TEST(DxMatrix, SingularInverseReportsZeroAndLeavesOutput) {
    Matrix out = rows({9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9});
    Matrix singular = rows({1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1});
    float det = 5;
    EXPECT_FALSE(matrixInverse(out, &det, singular));
    EXPECT_EQ(det, 0.0f);
    EXPECT_EQ(out.m[2][3], 9.0f);
}

TEST(DxMatrix, TransposeSwapsRowsAndColumns) {
    Matrix m = rows({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    expectMatrixNear(matrixTranspose(m), rows({1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16}));
}

TEST(DxMatrix, RotationAxisMatchesElementaryRotations) {
    expectMatrixNear(matrixRotationAxis({0, 0, 1}, 0.7f), rotZ(0.7f));
    expectMatrixNear(matrixRotationAxis({2, 0, 0}, -1.2f), rotX(-1.2f));  // the axis is normalised
    expectMatrixNear(matrixRotationAxis({0, 1, 0}, 2.5f), rotY(2.5f));
    expectMatrixNear(matrixRotationY(2.5f), rotY(2.5f));
    // 120 degrees about the diagonal permutes the axes: x -> y -> z -> x.
    Matrix m = matrixRotationAxis({1, 1, 1}, 2 * kPi / 3);
    expectVecNear(vec3TransformNormal({1, 0, 0}, m), {0, 1, 0});
    expectVecNear(vec3TransformNormal({0, 1, 0}, m), {0, 0, 1});
}

TEST(DxMatrix, PerspectiveFovLHByHand) {
    // fov 90 degrees: cot(45) = 1; aspect 2 halves x; zf / (zf - zn) = 11 / 10.
    Matrix m = matrixPerspectiveFovLH(kPi / 2, 2.0f, 1.0f, 11.0f);
    expectMatrixNear(m, rows({0.5f, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1.1f, 1, 0, 0, -1.1f, 0}));
    // Points on the near and far planes land on depth 0 and 1.
    EXPECT_NEAR(vec3TransformCoord({0, 0, 1}, m).z, 0.0f, kEps);
    EXPECT_NEAR(vec3TransformCoord({0, 0, 11}, m).z, 1.0f, kEps);
}

TEST(DxMatrix, LookAtLHPutsTargetAheadAndRightHandToPlusX) {
    expectMatrixNear(matrixLookAtLH({0, 0, -5}, {0, 0, 0}, {0, 1, 0}),
                     rows({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 5, 1}));
    // Looking along +x with y up, -z is to the right.
    Matrix view = matrixLookAtLH({1, 2, 3}, {2, 2, 3}, {0, 1, 0});
    expectVecNear(vec3TransformCoord({3, 2, 3}, view), {0, 0, 2});
    expectVecNear(vec3TransformCoord({1, 2, 2}, view), {1, 0, 0});
    expectVecNear(vec3TransformCoord({1, 3, 3}, view), {0, 1, 0});
}

TEST(DxQuaternion, RotationAxisIsHalfAngleSineAndCosine) {
    Quaternion q = quaternionRotationAxis({0, 0, 3}, kPi / 2);
    EXPECT_NEAR(q.x, 0, kEps);
    EXPECT_NEAR(q.y, 0, kEps);
    EXPECT_NEAR(q.z, std::sqrt(0.5f), kEps);
    EXPECT_NEAR(q.w, std::sqrt(0.5f), kEps);
    expectMatrixNear(matrixRotationQuaternion(q), rotZ(kPi / 2));
}

TEST(DxQuaternion, YawPitchRollAppliesRollThenPitchThenYaw) {
    const float cases[][3] = {
        {0.3f, 0, 0}, {0, 0.4f, 0}, {0, 0, 0.5f}, {0.3f, -1.1f, 2.0f}, {3.0f, 0.2f, -0.7f}};
    for (const auto& c : cases) {
        Matrix expected = matrixMultiply(matrixMultiply(rotZ(c[2]), rotX(c[1])), rotY(c[0]));
        expectMatrixNear(matrixRotationQuaternion(quaternionRotationYawPitchRoll(c[0], c[1], c[2])),
                         expected);
    }
}

TEST(DxQuaternion, RotationMatrixRoundTripsEveryBranch) {
    // Small angles take the trace branch; half turns about each axis take the three diagonal branches.
    const Matrix cases[] = {rotZ(0.4f), rotX(kPi), rotY(kPi), rotZ(kPi),
                            matrixMultiply(rotX(2.8f), rotY(-2.9f))};
    for (const Matrix& m : cases) expectMatrixNear(matrixRotationQuaternion(quaternionRotationMatrix(m)), m);
}

TEST(DxQuaternion, ToAxisAngleGivesRawVectorPartAndTwiceArccos) {
    Vector3 axis;
    float angle;
    quaternionToAxisAngle({0, 0, std::sin(0.6f), std::cos(0.6f)}, axis, angle);
    expectVecNear(axis, {0, 0, std::sin(0.6f)});
    EXPECT_NEAR(angle, 1.2f, kEps);
    quaternionToAxisAngle({0, 0, 0, 1}, axis, angle);
    EXPECT_EQ(angle, 0.0f);
}

TEST(DxQuaternion, MultiplyComposesFirstThenSecond) {
    Quaternion a = quaternionRotationAxis({1, 0, 0}, 0.5f), b = quaternionRotationAxis({0, 1, 0}, 0.9f);
    expectMatrixNear(matrixRotationQuaternion(quaternionMultiply(a, b)),
                     matrixMultiply(rotX(0.5f), rotY(0.9f)));
}

TEST(DxQuaternion, SlerpFollowsTheShorterArc) {
    Quaternion identity{0, 0, 0, 1};
    Quaternion quarter = quaternionRotationAxis({0, 0, 1}, kPi / 2);
    Quaternion half = quaternionSlerp(identity, quarter, 0.5f);
    expectMatrixNear(matrixRotationQuaternion(half), rotZ(kPi / 4));
    Quaternion ends = quaternionSlerp(identity, quarter, 1.0f);
    EXPECT_NEAR(ends.z, quarter.z, kEps);
    // The same rotation written as -q must still give the 45 degree midpoint, not a 135 degree detour.
    Quaternion negated{-quarter.x, -quarter.y, -quarter.z, -quarter.w};
    expectMatrixNear(matrixRotationQuaternion(quaternionSlerp(identity, negated, 0.5f)), rotZ(kPi / 4));
    // Nearly equal inputs fall back to linear weights without dividing by a vanishing sine.
    Quaternion near = quaternionSlerp(identity, identity, 0.3f);
    EXPECT_NEAR(near.w, 1.0f, kEps);
}

}  // namespace
