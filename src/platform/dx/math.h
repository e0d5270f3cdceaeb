#pragma once
// Vector, quaternion and matrix helpers with the results of the D3DX 9 math library.
//
// Conventions are Direct3D's: row vectors multiplied on the left (v * M), left-handed coordinates,
// matrices stored row by row (_11 _12 _13 _14 _21 ... _44), so a translation sits in the last row.
// Scripts and effect files see these layouts directly, so the memory layout of every type is fixed.
//
// Index:
//   types        Vector3, Vector4, Quaternion, Color, Matrix
//   vectors      vec3Length .. vec3Hermite, vec3Transform / TransformCoord / TransformNormal
//   matrices     matrixIdentity .. matrixLookAtLH
//   quaternions  quaternionRotationAxis .. quaternionSlerp

#include <cstddef>

namespace dx {

struct Vector3 {
    float x, y, z;
};

struct Vector4 {
    float x, y, z, w;
};

struct Quaternion {
    float x, y, z, w;
};

// A colour with float channels (the D3DXCOLOR layout), 0..1 for displayable values.
struct Color {
    float r, g, b, a;
};

// Row-major 4x4: m[row][column], the first row is _11 _12 _13 _14.
struct Matrix {
    float m[4][4];
};

static_assert(sizeof(Vector3) == 12 && sizeof(Quaternion) == 16 && sizeof(Color) == 16 &&
              sizeof(Matrix) == 64);

// ---- vectors ----

float vec3Length(const Vector3& v);
float vec3LengthSq(const Vector3& v);
float vec3Dot(const Vector3& a, const Vector3& b);
Vector3 vec3Cross(const Vector3& a, const Vector3& b);
// The zero vector stays zero (no division by a zero length).
Vector3 vec3Normalize(const Vector3& v);
// Cubic Hermite spline between positions p1 and p2 with tangents t1 and t2, s in 0..1.
Vector3 vec3Hermite(const Vector3& p1, const Vector3& t1, const Vector3& p2, const Vector3& t2, float s);
// (x, y, z, 1) * m, the full 4D result.
Vector4 vec3Transform(const Vector3& v, const Matrix& m);
// (x, y, z, 1) * m divided by the resulting w (a projected point). A w of 0 gives the zero vector.
Vector3 vec3TransformCoord(const Vector3& v, const Matrix& m);
// (x, y, z, 0) * m: a direction, unaffected by translation.
Vector3 vec3TransformNormal(const Vector3& v, const Matrix& m);

// ---- matrices ----

Matrix matrixIdentity();
// a * b: the transform of a followed by that of b.
Matrix matrixMultiply(const Matrix& a, const Matrix& b);
Matrix matrixTranspose(const Matrix& m);
float matrixDeterminant(const Matrix& m);
// Writes the inverse into `out` and returns true; a singular matrix (determinant 0) leaves `out` alone
// and returns false. The determinant is always stored when `determinant` is given.
bool matrixInverse(Matrix& out, float* determinant, const Matrix& m);
Matrix matrixTranslation(float x, float y, float z);
Matrix matrixScaling(float x, float y, float z);
Matrix matrixRotationY(float angle);
// Rotation by `angle` radians about `axis` (normalised here), clockwise looking along the axis toward the
// origin, as every left-handed Direct3D rotation.
Matrix matrixRotationAxis(const Vector3& axis, float angle);
Matrix matrixRotationQuaternion(const Quaternion& q);
// Left-handed perspective projection onto Direct3D's 0..1 depth range; fovY in radians.
Matrix matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar);
// Left-handed view matrix looking from eye toward at.
Matrix matrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up);

// ---- quaternions ----

// Rotation by `angle` radians about `axis` (normalised here).
Quaternion quaternionRotationAxis(const Vector3& axis, float angle);
// Roll about z, then pitch about x, then yaw about y.
Quaternion quaternionRotationYawPitchRoll(float yaw, float pitch, float roll);
Quaternion quaternionRotationMatrix(const Matrix& m);
// D3DX hands back (x, y, z) unnormalised and 2·acos(w); callers rely on that, so no normalisation here.
void quaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle);
// a then b.
Quaternion quaternionMultiply(const Quaternion& a, const Quaternion& b);
// Spherical interpolation along the shorter arc.
Quaternion quaternionSlerp(const Quaternion& a, const Quaternion& b, float t);

}  // namespace dx
