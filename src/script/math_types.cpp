/*
 * Registers the script value types vector3, quaternion, color and matrix4 on top of the dx math
 * types, and provides helpers that guard the edge cases of the dx calls. registerMathTypes
 * declares all four types first; each register function then attaches constructors, float
 * properties at byte offsets, methods and operators. Each of these is bound to a small free
 * function in the anonymous namespace. Those wrappers receive the script object as a pointer
 * passed last (asCALL_CDECL_OBJLAST) for behaviours and ordinary methods, or as the first
 * reference (asCALL_CDECL_OBJFIRST) for the const operators. The view and projection functions
 * read and write the device's own transforms.
 */
#include "script/math_types.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "script/device_access.h"

namespace script {

using dx::Color;
using dx::Matrix;
using dx::Quaternion;
using dx::Vector3;

// Returns the angle in radians from acos of the dot product divided by both lengths. A zero-length
// vector on either side gives 0 instead of a division by zero. Example: (1,0,0) and (0,2,0) have
// dot 0, so the result is acos 0 = π/2.
float angleBetween(const Vector3& a, const Vector3& b) {
    float la = dx::vec3Length(a), lb = dx::vec3Length(b);
    if (la == 0.0f || lb == 0.0f) return 0.0f;
    // Rounding can push the cosine of (anti)parallel vectors just past ±1, where acos has no value.
    float cosine = std::clamp(dx::vec3Dot(a, b) / (la * lb), -1.0f, 1.0f);
    return std::acos(cosine);
}

// Scales `onto` by dot(v, onto) / |onto|², so `onto` need not be normalised. Example: v = (2,3,0),
// onto = (0,2,0) gives k = 6 / 4 = 1.5 and the result (0,3,0).
Vector3 projectOnto(const Vector3& v, const Vector3& onto) {
    float lengthSq = dx::vec3LengthSq(onto);
    // There is no direction to project onto; zero keeps NaN out of everything computed from the result.
    if (lengthSq == 0.0f) return {0.0f, 0.0f, 0.0f};
    float k = dx::vec3Dot(v, onto) / lengthSq;
    return {onto.x * k, onto.y * k, onto.z * k};
}

// Only an exact zero selects a default. Negative or otherwise unusual values reach
// matrixPerspectiveFovLH unchanged.
Matrix perspectiveWithDefaults(float fov, float aspect, float zNear, float zFar) {
    if (fov == 0.0f) fov = 45.0f;  // historically passed as radians, unconverted; demos depend on the look
    // The default aspect is read from the device at call time, so it follows the viewport current
    // at that moment.
    if (aspect == 0.0f) aspect = viewportAspect();
    if (zNear == 0.0f) zNear = 0.1f;
    if (zFar == 0.0f) zFar = 100.0f;
    return dx::matrixPerspectiveFovLH(fov, aspect, zNear, zFar);
}

namespace {

// ---- vector3 ----
void vecConstruct(Vector3*) {}
// Sets all three components from the arguments. The argument-less constructor above writes
// nothing, so a default vector3 keeps whatever the memory it is given already holds; color and
// matrix4 behave the same way.
void vecConstruct3(const float& x, const float& y, const float& z, Vector3* self) {
    *self = {x, y, z};
}
float vecLength(Vector3* self) {
    return dx::vec3Length(*self);
}
float vecLengthSq(Vector3* self) {
    return dx::vec3LengthSq(*self);
}
void vecNormalize(Vector3* self) {
    *self = dx::vec3Normalize(*self);
}
// Method form of angleBetween with the object as the first vector, so a zero-length vector on
// either side still gives 0.
float vecAngleTo(const Vector3& other, Vector3* self) {
    return angleBetween(*self, other);
}
// Projects the object onto `other`, returning (0,0,0) when `other` has zero length.
Vector3 vecProjectOn(const Vector3& other, Vector3* self) {
    return projectOnto(*self, other);
}
// Registered as the global function dot(), not as a method, so scripts write dot(a, b); cross() is
// registered the same way.
float vecDot(const Vector3& a, const Vector3& b) {
    return dx::vec3Dot(a, b);
}
Vector3 vecCross(const Vector3& a, const Vector3& b) {
    return dx::vec3Cross(a, b);
}
// The operators below are bound with asCALL_CDECL_OBJFIRST, so the left operand arrives as `a`: a
// + b calls vecAdd(a, b).
Vector3 vecAdd(const Vector3& a, const Vector3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
Vector3 vecSub(const Vector3& a, const Vector3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
Vector3 vecMul(const Vector3& a, float k) {
    return {a.x * k, a.y * k, a.z * k};
}
Vector3 vecDiv(const Vector3& a, float k) {
    // One division by k, then three multiplications by its reciprocal.
    float inverse = 1.0f / k;
    return {a.x * inverse, a.y * inverse, a.z * inverse};
}
// A point through a matrix: w = 1 in, x y z out, no division by w.
Vector3 vecTransform(const Vector3& v, const Matrix& m) {
    dx::Vector4 p = dx::vec3Transform(v, m);
    return {p.x, p.y, p.z};
}

// ---- quaternion ----
void quatConstruct(Quaternion* self) {
    *self = {0.0f, 0.0f, 0.0f, 1.0f};
}
// Stores the four components as given, without normalising. The default constructor above is the
// only one that sets a value: the identity rotation (0,0,0,1).
void quatConstruct4(const float& x, const float& y, const float& z, const float& w, Quaternion* self) {
    *self = {x, y, z, w};
}
// The script's axis and angle are &out references, so the result is written straight into the
// script's variables.
void quatToAxisAngle(Vector3& axis, float& angle, Quaternion* self) {
    dx::quaternionToAxisAngle(*self, axis, angle);
}
// Replaces the quaternion with the new rotation rather than combining it with the old one;
// rotateYawPitchRoll does the same.
void quatRotateAxisAngle(const Vector3& axis, const float& angle, Quaternion* self) {
    *self = dx::quaternionRotationAxis(axis, angle);
}
void quatRotateYawPitchRoll(float yaw, float pitch, float roll, Quaternion* self) {
    *self = dx::quaternionRotationYawPitchRoll(yaw, pitch, roll);
}

// ---- color ----
void colorConstruct(Color*) {}
void colorConstruct4(float r, float g, float b, float a, Color* self) {
    *self = {r, g, b, a};
}

// ---- matrix4 ----
void matConstruct(Matrix*) {}
// Arguments are taken row by row: a21 to a24 fill the second row, m[1].
void matConstruct16(const float& a11, const float& a12, const float& a13, const float& a14, const float& a21,
                    const float& a22, const float& a23, const float& a24, const float& a31, const float& a32,
                    const float& a33, const float& a34, const float& a41, const float& a42, const float& a43,
                    const float& a44, Matrix* self) {
    *self = {{{a11, a12, a13, a14}, {a21, a22, a23, a24}, {a31, a32, a33, a34}, {a41, a42, a43, a44}}};
}
void matIdentity(Matrix* self) {
    *self = dx::matrixIdentity();
}
// A singular matrix stays as it was; the script sees the zero determinant.
float matInverse(Matrix* self) {
    float determinant = 0.0f;
    // The matrix is both input and output. The determinant is written through the pointer and also
    // returned to the script.
    dx::matrixInverse(*self, &determinant, *self);
    return determinant;
}
void matTranspose(Matrix* self) {
    *self = dx::matrixTranspose(*self);
}
// Like identity, translation and scaling, this replaces the whole matrix rather than composing
// with it.
void matRotateAxis(const Vector3& axis, const float& angle, Matrix* self) {
    *self = dx::matrixRotationAxis(axis, angle);
}
void matTranslation(const Vector3& v, Matrix* self) {
    *self = dx::matrixTranslation(v.x, v.y, v.z);
}
// Texture coordinates are transformed as (u, v, 1) rows, so a 2D shift lives in the third row.
void matTranslation2DTex(const Vector3& v, Matrix* self) {
    *self = dx::matrixIdentity();
    // Only x and y are used; v.z is ignored.
    self->m[2][0] = v.x;
    self->m[2][1] = v.y;
}
void matScaling(const Vector3& v, Matrix* self) {
    *self = dx::matrixScaling(v.x, v.y, v.z);
}
void matPerspective(float fov, float aspect, float zNear, float zFar, Matrix* self) {
    *self = perspectiveWithDefaults(fov, aspect, zNear, zFar);
}
void matLookAt(const Vector3& eye, const Vector3& at, const Vector3& up, Matrix* self) {
    *self = dx::matrixLookAtLH(eye, at, up);
}
Matrix matMul(const Matrix& a, const Matrix& b) {
    return dx::matrixMultiply(a, b);
}
// These four act on the device's view and projection transforms themselves, not on a copy held by
// the script.
Matrix getViewMatrix() {
    return deviceTransform(kTransformView);
}
Matrix getProjectionMatrix() {
    return deviceTransform(kTransformProjection);
}
void setViewMatrix(const Matrix& m) {
    setDeviceTransform(kTransformView, m);
}
void setProjectionMatrix(const Matrix& m) {
    setDeviceTransform(kTransformProjection, m);
}

// The application flags of a C++ type made only of floats (returned in SSE registers on x86-64).
template <class T>
constexpr asDWORD floatsType() {
    return asOBJ_POD | asOBJ_APP_CLASS_ALLFLOATS | asGetTypeTraits<T>();
}

// The property offsets 0, 4 and 8 are byte offsets, which rely on dx::Vector3 being three
// consecutive 4-byte floats; quaternion and color follow the same layout with a fourth float at
// 12.
void registerVector3(Registrar& r) {
    const char* t = "vector3";
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(vecConstruct), asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f(float &in,float &in,float &in)", asFUNCTION(vecConstruct3),
                asCALL_CDECL_OBJLAST);
    r.property(t, "float x", 0);
    r.property(t, "float y", 4);
    r.property(t, "float z", 8);
    r.method(t, "float length()", asFUNCTION(vecLength), asCALL_CDECL_OBJLAST);
    r.method(t, "float lengthsq()", asFUNCTION(vecLengthSq), asCALL_CDECL_OBJLAST);
    r.method(t, "void normalize()", asFUNCTION(vecNormalize), asCALL_CDECL_OBJLAST);
    r.method(t, "float getAngleTo(vector3 &in)", asFUNCTION(vecAngleTo), asCALL_CDECL_OBJLAST);
    r.method(t, "vector3 projectOn(vector3 &in)", asFUNCTION(vecProjectOn), asCALL_CDECL_OBJLAST);
    r.function("float dot(vector3 &in v1,vector3 &in v2)", asFUNCTION(vecDot));
    r.function("vector3 cross(vector3 &in v1,vector3 &in v2)", asFUNCTION(vecCross));
    // The left operand of each operator is the object itself, hence OBJFIRST here but OBJLAST for
    // the mutating methods above.
    r.method(t, "vector3 opAdd(const vector3 &in) const", asFUNCTION(vecAdd), asCALL_CDECL_OBJFIRST);
    r.method(t, "vector3 opSub(const vector3 &in) const", asFUNCTION(vecSub), asCALL_CDECL_OBJFIRST);
    r.method(t, "vector3 opMul(float) const", asFUNCTION(vecMul), asCALL_CDECL_OBJFIRST);
    r.method(t, "vector3 opDiv(float) const", asFUNCTION(vecDiv), asCALL_CDECL_OBJFIRST);
}

void registerQuaternion(Registrar& r) {
    const char* t = "quaternion";
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(quatConstruct), asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f(float &in,float &in,float &in,float &in)",
                asFUNCTION(quatConstruct4), asCALL_CDECL_OBJLAST);
    r.property(t, "float x", 0);
    r.property(t, "float y", 4);
    r.property(t, "float z", 8);
    r.property(t, "float w", 12);
    r.method(t, "void toAxisAngle(vector3 &out,float &out)", asFUNCTION(quatToAxisAngle),
             asCALL_CDECL_OBJLAST);
    r.method(t, "void rotateAxisAngle(vector3 &in,float &in)", asFUNCTION(quatRotateAxisAngle),
             asCALL_CDECL_OBJLAST);
    r.method(t, "void rotateYawPitchRoll(float,float,float)", asFUNCTION(quatRotateYawPitchRoll),
             asCALL_CDECL_OBJLAST);
}

void registerColor(Registrar& r) {
    const char* t = "color";
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(colorConstruct), asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f(float,float,float,float)", asFUNCTION(colorConstruct4),
                asCALL_CDECL_OBJLAST);
    r.property(t, "float r", 0);
    r.property(t, "float g", 4);
    r.property(t, "float b", 8);
    r.property(t, "float a", 12);
}

void registerMatrix4(Registrar& r) {
    const char* t = "matrix4";
    r.behaviour(t, asBEHAVE_CONSTRUCT, "void f()", asFUNCTION(matConstruct), asCALL_CDECL_OBJLAST);
    r.behaviour(t, asBEHAVE_CONSTRUCT,
                "void f(float &in,float &in,float &in,float &in,float &in,float &in,float &in,float &in,"
                "float &in,float &in,float &in,float &in,float &in,float &in,float &in,float &in)",
                asFUNCTION(matConstruct16), asCALL_CDECL_OBJLAST);
    // Generates the sixteen properties _11 to _44, row then column. Example: _23 (row 2, column 3)
    // sits at 4 * (4 * 1 + 2) = 24 bytes, which is m[1][2].
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            std::string decl = "float _" + std::to_string(row + 1) + std::to_string(col + 1);
            r.property(t, decl.c_str(), 4 * (4 * row + col));
        }
    }
    r.method(t, "void identity()", asFUNCTION(matIdentity), asCALL_CDECL_OBJLAST);
    r.method(t, "float inverse()", asFUNCTION(matInverse), asCALL_CDECL_OBJLAST);
    r.method(t, "void transpose()", asFUNCTION(matTranspose), asCALL_CDECL_OBJLAST);
    r.method(t, "void rotateAxis(vector3 &in,float &in)", asFUNCTION(matRotateAxis), asCALL_CDECL_OBJLAST);
    r.method(t, "void translation(vector3 &in)", asFUNCTION(matTranslation), asCALL_CDECL_OBJLAST);
    r.method(t, "void translation2DTex(vector3 &in)", asFUNCTION(matTranslation2DTex), asCALL_CDECL_OBJLAST);
    r.method(t, "void scaling(vector3 &in)", asFUNCTION(matScaling), asCALL_CDECL_OBJLAST);
    r.method(t, "void perspective(float,float,float,float)", asFUNCTION(matPerspective),
             asCALL_CDECL_OBJLAST);
    r.method(t, "void lookAt(vector3 &in,vector3 &in,vector3 &in)", asFUNCTION(matLookAt),
             asCALL_CDECL_OBJLAST);
    // Global functions, so scripts call them without a matrix4 object.
    r.function("matrix4 getViewMatrix()", asFUNCTION(getViewMatrix));
    r.function("matrix4 getProjectionMatrix()", asFUNCTION(getProjectionMatrix));
    r.function("void setViewMatrix(matrix4 &in)", asFUNCTION(setViewMatrix));
    r.function("void setProjectionMatrix(matrix4 &in)", asFUNCTION(setProjectionMatrix));
    r.method(t, "matrix4 opMul(const matrix4 &in) const", asFUNCTION(matMul), asCALL_CDECL_OBJFIRST);
    // vector3 * matrix4 is attached to vector3 here, after matrix4 exists as a registered type;
    // the point is transformed with w = 1.
    r.method("vector3", "vector3 opMul(const matrix4 &in) const", asFUNCTION(vecTransform),
             asCALL_CDECL_OBJFIRST);
}

}  // namespace

void registerMathTypes(Registrar& r) {
    // All four types are declared before any member, because member declarations such as vector3's
    // opMul(const matrix4 &in) name types registered later in this sequence.
    r.valueType("vector3", sizeof(Vector3), floatsType<Vector3>());
    r.valueType("quaternion", sizeof(Quaternion), floatsType<Quaternion>());
    r.valueType("color", sizeof(Color), floatsType<Color>());
    r.valueType("matrix4", sizeof(Matrix), floatsType<Matrix>());
    registerVector3(r);
    registerQuaternion(r);
    registerColor(r);
    registerMatrix4(r);
}

}  // namespace script
