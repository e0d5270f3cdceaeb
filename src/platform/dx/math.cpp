/*
 * Vector, matrix and quaternion helpers in Direct3D's row-vector convention. Points multiply on
 * the left of a matrix, so translation sits in row 3, and a product a·b applies a first, then b.
 * The matrix functions build transforms from scales, angles, axes, quaternions and camera
 * settings. Inversion and the determinant share one double-precision adjugate. Quaternions convert
 * to and from matrices and interpolate by slerp. matrixInverse and quaternionToAxisAngle write
 * through reference arguments; every other function returns by value.
 */
#include "platform/dx/math.h"

#include <cmath>

namespace dx {

// ---- vectors ----

float vec3LengthSq(const Vector3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

float vec3Length(const Vector3& v) {
    return std::sqrt(vec3LengthSq(v));
}

float vec3Dot(const Vector3& a, const Vector3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Vector3 vec3Cross(const Vector3& a, const Vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vector3 vec3Normalize(const Vector3& v) {
    float length = vec3Length(v);
    // A zero vector has no direction and comes back as zero rather than NaN.
    if (length == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {v.x / length, v.y / length, v.z / length};
}

Vector3 vec3Hermite(const Vector3& p1, const Vector3& t1, const Vector3& p2, const Vector3& t2, float s) {
    float s2 = s * s;
    float s3 = s2 * s;
    // Cubic Hermite weights. At s = 0 they are (1, 0, 0, 0), giving p1; at s = 1 they are (0, 0,
    // 1, 0), giving p2. t1 and t2 act as the tangents at the two ends.
    float h1 = 2.0f * s3 - 3.0f * s2 + 1.0f;
    float h2 = s3 - 2.0f * s2 + s;
    float h3 = -2.0f * s3 + 3.0f * s2;
    float h4 = s3 - s2;
    return {h1 * p1.x + h2 * t1.x + h3 * p2.x + h4 * t2.x, h1 * p1.y + h2 * t1.y + h3 * p2.y + h4 * t2.y,
            h1 * p1.z + h2 * t1.z + h3 * p2.z + h4 * t2.z};
}

Vector4 vec3Transform(const Vector3& v, const Matrix& m) {
    const auto& r = m.m;
    // The point's w is taken as 1, so row 3 adds the translation; the fourth component keeps what
    // a projection leaves for the divide.
    return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0] + r[3][0],
            v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1] + r[3][1],
            v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2] + r[3][2],
            v.x * r[0][3] + v.y * r[1][3] + v.z * r[2][3] + r[3][3]};
}

Vector3 vec3TransformCoord(const Vector3& v, const Matrix& m) {
    Vector4 p = vec3Transform(v, m);
    // A w of zero, such as a point at view z = 0 under a perspective matrix, returns the origin
    // instead of dividing by zero.
    if (p.w == 0.0f) return {0.0f, 0.0f, 0.0f};
    return {p.x / p.w, p.y / p.w, p.z / p.w};
}

Vector3 vec3TransformNormal(const Vector3& v, const Matrix& m) {
    const auto& r = m.m;
    // Directions ignore translation, so row 3 and the fourth column are skipped; the matrix is
    // applied as given, not its inverse transpose.
    return {v.x * r[0][0] + v.y * r[1][0] + v.z * r[2][0], v.x * r[0][1] + v.y * r[1][1] + v.z * r[2][1],
            v.x * r[0][2] + v.y * r[1][2] + v.z * r[2][2]};
}

// ---- matrices ----

Matrix matrixIdentity() {
    Matrix out{};
    for (int i = 0; i < 4; ++i) out.m[i][i] = 1.0f;
    return out;
}

Matrix matrixMultiply(const Matrix& a, const Matrix& b) {
    Matrix out;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) {
            out.m[row][col] = a.m[row][0] * b.m[0][col] + a.m[row][1] * b.m[1][col] +
                              a.m[row][2] * b.m[2][col] + a.m[row][3] * b.m[3][col];
        }
    }
    return out;
}

Matrix matrixTranspose(const Matrix& m) {
    Matrix out;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) out.m[row][col] = m.m[col][row];
    }
    return out;
}

namespace {

// The sixteen cofactors, transposed (the adjugate), in double precision so that the inverse of a
// well-conditioned float matrix is as close to exact as float storage allows.
struct Adjugate {
    double a[4][4];
    double determinant;
};

Adjugate adjugate(const Matrix& matrix) {
    double m[16];
    // Copies in row-major order: m[0..3] is row 0 and m[12..15] is row 3.
    for (int i = 0; i < 16; ++i) m[i] = matrix.m[i / 4][i % 4];
    // 2x2 minors of the lower two rows and of the upper two rows.
    double s0 = m[0] * m[5] - m[4] * m[1], s1 = m[0] * m[6] - m[4] * m[2], s2 = m[0] * m[7] - m[4] * m[3];
    double s3 = m[1] * m[6] - m[5] * m[2], s4 = m[1] * m[7] - m[5] * m[3], s5 = m[2] * m[7] - m[6] * m[3];
    double c5 = m[10] * m[15] - m[14] * m[11], c4 = m[9] * m[15] - m[13] * m[11];
    double c3 = m[9] * m[14] - m[13] * m[10], c2 = m[8] * m[15] - m[12] * m[11];
    double c1 = m[8] * m[14] - m[12] * m[10], c0 = m[8] * m[13] - m[12] * m[9];
    Adjugate out;
    // Laplace expansion by the top two rows: each 2x2 minor of those rows times the complementary
    // minor of the bottom rows, with alternating signs. For the identity, s0 = c5 = 1 and every
    // other product is zero, giving 1.
    out.determinant = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
    double* a = &out.a[0][0];
    // a[row*4+col] holds the cofactor of element (col, row), so dividing by the determinant gives
    // the inverse directly.
    a[0] = m[5] * c5 - m[6] * c4 + m[7] * c3;
    a[1] = -m[1] * c5 + m[2] * c4 - m[3] * c3;
    a[2] = m[13] * s5 - m[14] * s4 + m[15] * s3;
    a[3] = -m[9] * s5 + m[10] * s4 - m[11] * s3;
    a[4] = -m[4] * c5 + m[6] * c2 - m[7] * c1;
    a[5] = m[0] * c5 - m[2] * c2 + m[3] * c1;
    a[6] = -m[12] * s5 + m[14] * s2 - m[15] * s1;
    a[7] = m[8] * s5 - m[10] * s2 + m[11] * s1;
    a[8] = m[4] * c4 - m[5] * c2 + m[7] * c0;
    a[9] = -m[0] * c4 + m[1] * c2 - m[3] * c0;
    a[10] = m[12] * s4 - m[13] * s2 + m[15] * s0;
    a[11] = -m[8] * s4 + m[9] * s2 - m[11] * s0;
    a[12] = -m[4] * c3 + m[5] * c1 - m[6] * c0;
    a[13] = m[0] * c3 - m[1] * c1 + m[2] * c0;
    a[14] = -m[12] * s3 + m[13] * s1 - m[14] * s0;
    a[15] = m[8] * s3 - m[9] * s1 + m[10] * s0;
    return out;
}

}  // namespace

float matrixDeterminant(const Matrix& m) {
    return static_cast<float>(adjugate(m).determinant);
}

bool matrixInverse(Matrix& out, float* determinant, const Matrix& m) {
    Adjugate adj = adjugate(m);
    // The determinant is reported even when it is zero.
    if (determinant) *determinant = static_cast<float>(adj.determinant);
    // Only an exactly zero determinant is refused, and out is then left untouched; a nearly
    // singular matrix is still inverted.
    if (adj.determinant == 0.0) return false;
    double scale = 1.0 / adj.determinant;
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 4; ++col) out.m[row][col] = static_cast<float>(adj.a[row][col] * scale);
    }
    return true;
}

// A point (0,0,0,1) times this matrix gives (x, y, z, 1).
Matrix matrixTranslation(float x, float y, float z) {
    Matrix out = matrixIdentity();
    out.m[3][0] = x;
    out.m[3][1] = y;
    out.m[3][2] = z;
    return out;
}

Matrix matrixScaling(float x, float y, float z) {
    Matrix out{};
    out.m[0][0] = x;
    out.m[1][1] = y;
    out.m[2][2] = z;
    out.m[3][3] = 1.0f;
    return out;
}

// With an angle of π/2, (1,0,0) goes to (0,0,-1) and (0,0,1) goes to (1,0,0).
Matrix matrixRotationY(float angle) {
    Matrix out = matrixIdentity();
    float c = std::cos(angle), s = std::sin(angle);
    out.m[0][0] = c;
    out.m[0][2] = -s;
    out.m[2][0] = s;
    out.m[2][2] = c;
    return out;
}

Matrix matrixRotationAxis(const Vector3& axis, float angle) {
    // The axis is normalized, so its length does not matter; a zero axis leaves only cos(angle) on
    // the diagonal.
    Vector3 v = vec3Normalize(axis);
    float c = std::cos(angle), s = std::sin(angle), t = 1.0f - c;
    Matrix out = matrixIdentity();
    out.m[0][0] = t * v.x * v.x + c;
    out.m[0][1] = t * v.x * v.y + s * v.z;
    out.m[0][2] = t * v.x * v.z - s * v.y;
    out.m[1][0] = t * v.x * v.y - s * v.z;
    out.m[1][1] = t * v.y * v.y + c;
    out.m[1][2] = t * v.y * v.z + s * v.x;
    out.m[2][0] = t * v.x * v.z + s * v.y;
    out.m[2][1] = t * v.y * v.z - s * v.x;
    out.m[2][2] = t * v.z * v.z + c;
    return out;
}

Matrix matrixRotationQuaternion(const Quaternion& q) {
    Matrix out = matrixIdentity();
    // The diagonal terms assume a unit quaternion. The identity quaternion (0,0,0,1) gives the
    // identity matrix.
    out.m[0][0] = 1.0f - 2.0f * (q.y * q.y + q.z * q.z);
    out.m[0][1] = 2.0f * (q.x * q.y + q.z * q.w);
    out.m[0][2] = 2.0f * (q.x * q.z - q.y * q.w);
    out.m[1][0] = 2.0f * (q.x * q.y - q.z * q.w);
    out.m[1][1] = 1.0f - 2.0f * (q.x * q.x + q.z * q.z);
    out.m[1][2] = 2.0f * (q.y * q.z + q.x * q.w);
    out.m[2][0] = 2.0f * (q.x * q.z + q.y * q.w);
    out.m[2][1] = 2.0f * (q.y * q.z - q.x * q.w);
    out.m[2][2] = 1.0f - 2.0f * (q.x * q.x + q.y * q.y);
    return out;
}

Matrix matrixPerspectiveFovLH(float fovY, float aspect, float zNear, float zFar) {
    float yScale = 1.0f / std::tan(fovY / 2.0f);
    float xScale = yScale / aspect;
    Matrix out{};
    out.m[0][0] = xScale;
    out.m[1][1] = yScale;
    // After the divide by w, which column 3 sets to view-space z, depth maps zNear to 0 and zFar
    // to 1. With zNear 1 and zFar 100, m[2][2] = 100/99 and m[3][2] = -100/99, so z = 100 gives
    // (10000/99 - 100/99)/100 = 1.
    out.m[2][2] = zFar / (zFar - zNear);
    out.m[2][3] = 1.0f;
    out.m[3][2] = -zNear * zFar / (zFar - zNear);
    return out;
}

Matrix matrixLookAtLH(const Vector3& eye, const Vector3& at, const Vector3& up) {
    Vector3 zAxis = vec3Normalize({at.x - eye.x, at.y - eye.y, at.z - eye.z});
    // up only fixes the roll; an up parallel to the view direction gives a zero x axis.
    Vector3 xAxis = vec3Normalize(vec3Cross(up, zAxis));
    Vector3 yAxis = vec3Cross(zAxis, xAxis);
    Matrix out = matrixIdentity();
    const Vector3* axes[3] = {&xAxis, &yAxis, &zAxis};
    for (int col = 0; col < 3; ++col) {
        out.m[0][col] = axes[col]->x;
        out.m[1][col] = axes[col]->y;
        out.m[2][col] = axes[col]->z;
        // The columns hold the camera axes, and row 3 moves the eye to the origin. An eye at
        // (0,0,-5) looking at the origin has z axis (0,0,1) and m[3][2] = 5, so the eye's view z
        // is -5 + 5 = 0.
        out.m[3][col] = -vec3Dot(*axes[col], eye);
    }
    return out;
}

// ---- quaternions ----

Quaternion quaternionRotationAxis(const Vector3& axis, float angle) {
    Vector3 v = vec3Normalize(axis);
    // Half angles are used because the quaternion encodes half the rotation; angle 0 gives
    // (0,0,0,1).
    float s = std::sin(angle / 2.0f);
    return {v.x * s, v.y * s, v.z * s, std::cos(angle / 2.0f)};
}

Quaternion quaternionRotationYawPitchRoll(float yaw, float pitch, float roll) {
    float sy = std::sin(yaw / 2.0f), cy = std::cos(yaw / 2.0f);
    float sp = std::sin(pitch / 2.0f), cp = std::cos(pitch / 2.0f);
    float sr = std::sin(roll / 2.0f), cr = std::cos(roll / 2.0f);
    // With yaw alone this is a rotation about y, with pitch alone about x, and with roll alone
    // about z.
    return {cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
            cy * cp * cr + sy * sp * sr};
}

Quaternion quaternionRotationMatrix(const Matrix& matrix) {
    const auto& m = matrix.m;
    float trace = m[0][0] + m[1][1] + m[2][2];
    // Branching on the trace and then on the largest diagonal keeps the divisor s well above zero.
    // The identity has trace 3, so s = 4 and the result is (0,0,0,1).
    if (trace > 0.0f) {
        float s = 2.0f * std::sqrt(trace + 1.0f);
        return {(m[1][2] - m[2][1]) / s, (m[2][0] - m[0][2]) / s, (m[0][1] - m[1][0]) / s, s / 4.0f};
    }
    if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
        float s = 2.0f * std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]);
        return {s / 4.0f, (m[0][1] + m[1][0]) / s, (m[0][2] + m[2][0]) / s, (m[1][2] - m[2][1]) / s};
    }
    if (m[1][1] >= m[2][2]) {
        float s = 2.0f * std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]);
        return {(m[0][1] + m[1][0]) / s, s / 4.0f, (m[1][2] + m[2][1]) / s, (m[2][0] - m[0][2]) / s};
    }
    float s = 2.0f * std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]);
    return {(m[0][2] + m[2][0]) / s, (m[1][2] + m[2][1]) / s, s / 4.0f, (m[0][1] - m[1][0]) / s};
}

void quaternionToAxisAngle(const Quaternion& q, Vector3& axis, float& angle) {
    // The axis is not normalized; for a unit quaternion its length is sin(angle/2), and acos needs
    // w within [-1, 1].
    axis = {q.x, q.y, q.z};
    angle = 2.0f * std::acos(q.w);
}

Quaternion quaternionMultiply(const Quaternion& a, const Quaternion& b) {
    // Hamilton product b·a: rotating by the result rotates by a first, then by b.
    return {b.w * a.x + b.x * a.w + b.y * a.z - b.z * a.y, b.w * a.y - b.x * a.z + b.y * a.w + b.z * a.x,
            b.w * a.z + b.x * a.y - b.y * a.x + b.z * a.w, b.w * a.w - b.x * a.x - b.y * a.y - b.z * a.z};
}

Quaternion quaternionSlerp(const Quaternion& a, const Quaternion& b, float t) {
    float cosine = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    float sign = 1.0f;
    if (cosine < 0.0f) {
        // q and -q are the same rotation; going toward -b takes the shorter arc.
        cosine = -cosine;
        sign = -1.0f;
    }
    float wa = 1.0f - t, wb = t;
    // When the cosine is within 0.001 of 1, sine is too small to divide by, so the linear weights
    // 1 - t and t are kept and the result is not renormalized.
    if (1.0f - cosine > 0.001f) {
        float theta = std::acos(cosine);
        float sine = std::sin(theta);
        // For cosine 0, theta is π/2 and sine is 1, so t = 0.5 gives wa = wb = sin(π/4) ≈ 0.707, a
        // unit result.
        wa = std::sin(theta * (1.0f - t)) / sine;
        wb = std::sin(theta * t) / sine;
    }
    wb *= sign;
    return {wa * a.x + wb * b.x, wa * a.y + wb * b.y, wa * a.z + wb * b.z, wa * a.w + wb * b.w};
}

}  // namespace dx
