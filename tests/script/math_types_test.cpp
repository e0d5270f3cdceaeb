// Expected values are worked by hand or from the published formulas, never taken from the code.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/engine.h"
#include "platform/dx/math.h"
#include "script_test_support.h"

namespace {

using dx::Matrix;
using dx::Vector3;
using script_test::compileOk;
using script_test::global;
using script_test::run;
using script_test::scriplet;
constexpr float kPi = std::numbers::pi_v<float>;

// Runs `code` as the body of a function of a fresh scriplet whose globals are declared in `globals`.
class MathScript : public ::testing::Test {
protected:
    // Each call compiles a new module named m1, m2, and so on by raising count_, so modules never
    // replace each other in host_. A test() that does not finish fails the expectation but still
    // returns the module.
    script::ScriptModule& exec(const std::string& globals, const std::string& code) {
        script::ScriptModule& m = compileOk(host_, "m" + std::to_string(++count_),
                                            scriplet(globals + "\nvoid test() {\n" + code + "\n}"));
        EXPECT_EQ(run(m, "test"), asEXECUTION_FINISHED);
        return m;
    }
    script::ScriptHost host_;
    int count_ = 0;
};

void expectVec(const Vector3& v, float x, float y, float z, float eps = 1e-5f) {
    EXPECT_NEAR(v.x, x, eps);
    EXPECT_NEAR(v.y, y, eps);
    EXPECT_NEAR(v.z, z, eps);
}

// Runs the engine's registered default constructor of `type` on memory filled with a marker byte.
std::vector<unsigned char> defaultConstructed(script::ScriptModule& m, const char* type, size_t size) {
    // Looks for the construct behaviour with no parameters. If several match, the last one found
    // is used.
    asITypeInfo* info = m.engine->GetTypeInfoByName(type);
    asIScriptFunction* ctor = nullptr;
    for (asUINT i = 0; i < info->GetBehaviourCount(); ++i) {
        asEBehaviours b;
        asIScriptFunction* f = info->GetBehaviourByIndex(i, &b);
        if (b == asBEHAVE_CONSTRUCT && f->GetParamCount() == 0) ctor = f;
    }
    // The 0x5a marker shows which bytes the constructor leaves untouched.
    std::vector<unsigned char> memory(size, 0x5a);
    asIScriptContext* ctx = m.engine->CreateContext();
    ctx->Prepare(ctor);
    // The buffer is passed as the object, so the constructor writes straight into it.
    ctx->SetObject(memory.data());
    ctx->Execute();
    ctx->Release();
    return memory;
}

TEST_F(MathScript, DefaultConstructionLeavesVectorsAndSetsTheIdentityQuaternion) {
    script::ScriptModule& m = exec("", "");
    // vector3 (3 floats) and matrix4 (16 floats) constructors leave every byte at the marker.
    // quaternion sets x and z to 0 and w to 1.
    EXPECT_EQ(defaultConstructed(m, "vector3", 12), std::vector<unsigned char>(12, 0x5a));
    EXPECT_EQ(defaultConstructed(m, "matrix4", 64), std::vector<unsigned char>(64, 0x5a));
    std::vector<unsigned char> q = defaultConstructed(m, "quaternion", 16);
    float values[4];
    std::memcpy(values, q.data(), 16);
    EXPECT_EQ(values[0], 0.0f);
    EXPECT_EQ(values[2], 0.0f);
    EXPECT_EQ(values[3], 1.0f);
}

TEST_F(MathScript, Vector3Arithmetic) {
    script::ScriptModule& m = exec("vector3 sum, diff, scaled, divided, crossed, normal; float d, len, lsq;",
                                   "vector3 a(1, 2, 3); vector3 b(4, 5, 6);\n"
                                   "sum = a + b; diff = a - b; scaled = a * 2; divided = b / 4;\n"
                                   "crossed = cross(a, b); d = dot(a, b); len = vector3(2, 3, 6).length();\n"
                                   "lsq = a.lengthsq(); normal = vector3(0, 3, 4); normal.normalize();");
    // Worked values: cross((1,2,3),(4,5,6)) = (2·6−3·5, 3·4−1·6, 1·5−2·4) = (−3,6,−3). dot =
    // 4+10+18 = 32. |(2,3,6)| = √49 = 7. lengthsq = 1+4+9 = 14. (0,3,4)/5 = (0,0.6,0.8).
    expectVec(global<Vector3>(m, "sum"), 5, 7, 9);
    expectVec(global<Vector3>(m, "diff"), -3, -3, -3);
    expectVec(global<Vector3>(m, "scaled"), 2, 4, 6);
    expectVec(global<Vector3>(m, "divided"), 1, 1.25f, 1.5f);
    expectVec(global<Vector3>(m, "crossed"), -3, 6, -3);
    expectVec(global<Vector3>(m, "normal"), 0, 0.6f, 0.8f);
    EXPECT_FLOAT_EQ(global<float>(m, "d"), 32);
    EXPECT_FLOAT_EQ(global<float>(m, "len"), 7);
    EXPECT_FLOAT_EQ(global<float>(m, "lsq"), 14);
}

TEST_F(MathScript, AngleAndProjection) {
    script::ScriptModule& m = exec("float right, zero, parallel, opposite; vector3 proj, projZero;",
                                   "right = vector3(1, 0, 0).getAngleTo(vector3(0, 3, 0));\n"
                                   "zero = vector3(0, 0, 0).getAngleTo(vector3(0, 3, 0));\n"
                                   "parallel = vector3(0.1, 0.2, 0.3).getAngleTo(vector3(0.3, 0.6, 0.9));\n"
                                   "opposite = vector3(1, 1, 0).getAngleTo(vector3(-2, -2, 0));\n"
                                   "proj = vector3(3, 4, 5).projectOn(vector3(2, 0, 0));\n"
                                   "projZero = vector3(3, 4, 5).projectOn(vector3(0, 0, 0));");
    EXPECT_NEAR(global<float>(m, "right"), kPi / 2, 1e-6f);
    // A zero-length vector gives angle 0 exactly instead of dividing by zero.
    EXPECT_EQ(global<float>(m, "zero"), 0.0f);
    EXPECT_NEAR(global<float>(m, "parallel"), 0.0f, 1e-3f);  // never NaN from a cosine just above 1
    EXPECT_NEAR(global<float>(m, "opposite"), kPi, 1e-3f);
    // Projection of (3,4,5) on (2,0,0): dot 6 over squared length 4 gives 1.5, times (2,0,0) gives
    // (3,0,0). Onto a zero vector the result is exactly zero (tolerance 0).
    expectVec(global<Vector3>(m, "proj"), 3, 0, 0);
    expectVec(global<Vector3>(m, "projZero"), 0, 0, 0, 0);
}

TEST_F(MathScript, QuaternionMethodsReplaceTheValue) {
    script::ScriptModule& m =
        exec("quaternion q, yaw; vector3 axis; float angle;",
             "q = quaternion(0.3, 0.1, 0.2, 0.9); q.rotateAxisAngle(vector3(0, 0, 2), 1.2);\n"
             "q.toAxisAngle(axis, angle);\n"
             "yaw.rotateYawPitchRoll(0.8, 0, 0);");
    auto q = global<dx::Quaternion>(m, "q");
    // rotateAxisAngle replaces q's starting value: the axis (0,0,2) is normalized and the half
    // angle is 0.6, so z = sin 0.6 and w = cos 0.6.
    EXPECT_NEAR(q.z, std::sin(0.6f), 1e-6f);
    EXPECT_NEAR(q.w, std::cos(0.6f), 1e-6f);
    // toAxisAngle hands back the quaternion's vector part, (0,0,sin 0.6), not a unit axis, plus
    // the full angle 1.2.
    expectVec(global<Vector3>(m, "axis"), 0, 0, std::sin(0.6f));
    EXPECT_NEAR(global<float>(m, "angle"), 1.2f, 1e-5f);
    auto yaw = global<dx::Quaternion>(m, "yaw");
    // A yaw of 0.8 alone gives the half angle 0.4 about y.
    EXPECT_NEAR(yaw.y, std::sin(0.4f), 1e-6f);
    EXPECT_NEAR(yaw.w, std::cos(0.4f), 1e-6f);
}

TEST_F(MathScript, ColorAndMatrixConstructorsFillInOrder) {
    script::ScriptModule& m = exec("color c; matrix4 mat;",
                                   "c = color(0.1, 0.2, 0.3, 0.4);\n"
                                   "mat = matrix4(1,2,3,4, 5,6,7,8, 9,10,11,12, 13,14,15,16);");
    auto c = global<dx::Color>(m, "c");
    EXPECT_FLOAT_EQ(c.g, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 0.4f);
    auto mat = global<Matrix>(m, "mat");
    EXPECT_EQ(mat.m[0][1], 2.0f);   // _12
    EXPECT_EQ(mat.m[3][0], 13.0f);  // _41
}

TEST_F(MathScript, MatrixMethods) {
    script::ScriptModule& m =
        exec("matrix4 prod, tex, inv, sing; float det, singDet; vector3 moved, projected, rotated;",
             "matrix4 s; s.scaling(vector3(2, 2, 2)); matrix4 t; t.translation(vector3(1, 0, 0));\n"
             "prod = s * t;\n"
             "moved = vector3(1, 1, 1) * prod;\n"
             "matrix4 p = matrix4(1,0,0,0, 0,1,0,0, 0,0,1,1, 0,0,0,0);\n"
             "projected = vector3(2, 3, 4) * p;\n"
             "tex.translation2DTex(vector3(0.25, 0.5, 9));\n"
             "inv = prod; det = inv.inverse();\n"
             "sing = matrix4(1,2,3,4, 2,4,6,8, 0,0,1,0, 0,0,0,1); singDet = sing.inverse();\n"
             "matrix4 r; r.rotateAxis(vector3(0, 0, 1), 1.5707963); rotated = vector3(1, 0, 0) * r;");
    // Row vectors: (1,1,1) is scaled by 2 to (2,2,2), then moved by (1,0,0) to (3,2,2).
    expectVec(global<Vector3>(m, "moved"), 3, 2, 2);      // scaled first, then moved
    // p copies z into w. The result keeps (2,3,4) because w = 4 is not divided out.
    expectVec(global<Vector3>(m, "projected"), 2, 3, 4);  // w = 4 is not divided out
    auto tex = global<Matrix>(m, "tex");
    // translation2DTex puts the offsets in the third row, not the fourth, and ignores z = 9.
    EXPECT_EQ(tex.m[2][0], 0.25f);
    EXPECT_EQ(tex.m[2][1], 0.5f);
    EXPECT_EQ(tex.m[3][0], 0.0f);
    EXPECT_EQ(tex.m[2][2], 1.0f);
    // Uniform scale 2 gives the determinant 2³ = 8. The inverse has scale 0.5 and translation
    // −1·0.5 = −0.5.
    EXPECT_FLOAT_EQ(global<float>(m, "det"), 8.0f);
    auto inv = global<Matrix>(m, "inv");
    EXPECT_FLOAT_EQ(inv.m[0][0], 0.5f);
    EXPECT_FLOAT_EQ(inv.m[3][0], -0.5f);
    // The second row is twice the first, so the determinant is 0.
    EXPECT_EQ(global<float>(m, "singDet"), 0.0f);
    EXPECT_EQ(global<Matrix>(m, "sing").m[1][0], 2.0f);  // a singular matrix is left as it was
    // A quarter turn about z takes (1,0,0) to (0,1,0).
    expectVec(global<Vector3>(m, "rotated"), 0, 1, 0);
}

TEST_F(MathScript, PerspectiveDefaultsAndLookAt) {
    // The default aspect is taken from these global engine sizes.
    engine.screenWidth = 800;
    engine.screenHeight = 600;
    script::ScriptModule& m = exec("matrix4 dflt, given, view;",
                                   "dflt.perspective(0, 0, 0, 0);\n"
                                   "given.perspective(1.5707963, 2, 1, 11);\n"
                                   "view.lookAt(vector3(0, 0, -5), vector3(0, 0, 0), vector3(0, 1, 0));");
    // 45 is taken as radians: cot(22.5); aspect 800/600; near 0.1, far 100.
    float yScale = 1.0f / std::tan(22.5f);
    auto d = global<Matrix>(m, "dflt");
    EXPECT_NEAR(d.m[1][1], yScale, 1e-4f);
    EXPECT_NEAR(d.m[0][0], yScale / (800.0f / 600.0f), 1e-4f);
    EXPECT_NEAR(d.m[2][2], 100.0f / 99.9f, 1e-5f);
    EXPECT_NEAR(d.m[3][2], -0.1f * 100.0f / 99.9f, 1e-5f);
    EXPECT_EQ(d.m[2][3], 1.0f);
    auto g = global<Matrix>(m, "given");
    // fov π/2 gives yScale = cot(π/4) = 1, and aspect 2 gives m00 = 0.5. far/(far−near) = 11/10 =
    // 1.1.
    EXPECT_NEAR(g.m[0][0], 0.5f, 1e-5f);
    EXPECT_NEAR(g.m[2][2], 1.1f, 1e-5f);
    auto v = global<Matrix>(m, "view");
    // Eye at z = −5 looking at the origin: the view moves points by +5 along z, and the x axis
    // stays.
    EXPECT_NEAR(v.m[3][2], 5.0f, 1e-5f);
    EXPECT_NEAR(v.m[0][0], 1.0f, 1e-5f);
}

TEST_F(MathScript, MatrixStackLevelsAndSharing) {
    script::ScriptModule& m =
        exec("matrix4 afterPopAll, shared, edited; int dummy;",
             "matrixStack s;\n"
             "s.translate(1, 0, 0); s.push(); s.translate(0, 2, 0); s.push(); s.scale(3, 3, 3);\n"
             "s.popAll();\n"  // exactly one level
             "afterPopAll = s.getTop();\n"
             "matrixStack other = s; other.translateLocal(0, 0, 5);\n"  // copies share the stack
             "shared = s.getTop();\n"
             "s.getTop()._44 = 2; edited = other.getTop();\n"
             "s.pop(); s.pop(); s.pop();\n");  // popping the last level does nothing
    auto a = global<Matrix>(m, "afterPopAll");
    // popAll removed only the scale level. The top still holds both translations, (1,2,0), with
    // unit scale.
    EXPECT_EQ(a.m[3][0], 1.0f);
    EXPECT_EQ(a.m[3][1], 2.0f);
    EXPECT_EQ(a.m[0][0], 1.0f);
    // translateLocal through the copy shows up in s's top, and the _44 edit through s is seen
    // through other.
    EXPECT_EQ(global<Matrix>(m, "shared").m[3][2], 5.0f);
    EXPECT_EQ(global<Matrix>(m, "edited").m[3][3], 2.0f);
}

}  // namespace
