/*
 * Evaluates keyed camera paths over a scene's time. segmentAt finds the two keys around a time and
 * how far between them it lies, both raw and eased by the start key's interpolation. pathPosition,
 * pathTarget and pathUp each call it and blend those two keys, and cameraAt combines the results
 * with the lens values into view and projection matrices. readPath fills the keys and their
 * segment lengths from a whitespace-separated record. rescalePath stretches every key time by one
 * factor.
 */
#include "demo/camera_path.h"

#include <algorithm>

namespace demo {
namespace {

using dx::Vector3;

Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vector3 operator*(Vector3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
Vector3 lerp(Vector3 a, Vector3 b, float f) { return a + (b - a) * f; }
float smoothstep(float f) { return (3 - 2 * f) * f * f; }

void readVector(std::istream& in, Vector3& v) { in >> v.x >> v.y >> v.z; }

// A matrix whose first three rows are a, b, c.
dx::Matrix basis(Vector3 a, Vector3 b, Vector3 c) {
    dx::Matrix m = dx::matrixIdentity();
    const Vector3 rows[] = {a, b, c};
    for (int r = 0; r < 3; ++r) {
        m.m[r][0] = rows[r].x;
        m.m[r][1] = rows[r].y;
        m.m[r][2] = rows[r].z;
    }
    return m;
}

Vector3 toVector3(dx::Vector4 v) { return {v.x, v.y, v.z}; }

// End keys take the distance to their one neighbour, inner keys the mean of both distances. Keys
// at (0,0,0), (3,4,0) and (3,4,12) get 5, 8.5 and 12; a lone key gets 0.
void computeSegmentLengths(std::vector<PathKey>& keys) {
    const size_t n = keys.size();
    auto distance = [&](size_t a, size_t b) { return dx::vec3Length(keys[a].position - keys[b].position); };
    for (size_t i = 0; i < n; ++i) {
        if (n < 2) {
            keys[i].segmentLength = 0;
        } else if (i == 0) {
            keys[i].segmentLength = distance(0, 1);
        } else if (i == n - 1) {
            keys[i].segmentLength = distance(i, i - 1);
        } else {
            keys[i].segmentLength = (distance(i, i - 1) + distance(i, i + 1)) / 2;
        }
    }
}

// The key's target expressed in the frame its view direction and up vector make.
Vector3 localTarget(const PathKey& key) {
    const Vector3 v = dx::vec3Normalize(key.position + key.target);
    const Vector3 s = dx::vec3Normalize(dx::vec3Cross(v, key.up));
    dx::Matrix inverse = dx::matrixIdentity();
    dx::matrixInverse(inverse, nullptr, basis(v, key.up, s));
    return toVector3(dx::vec3Transform(key.target, inverse));
}

Vector3 relativeTarget(const CameraPath& path, float time) {
    const Segment seg = segmentAt(path, time);
    const PathKey& d = path.keys[seg.start];
    const PathKey& c = path.keys[seg.end];
    const Vector3 local = lerp(localTarget(d), localTarget(c), seg.eased);
    const Vector3 up = lerp(d.up, c.up, seg.eased);
    const Vector3 p = pathPosition(path, time);
    const Vector3 v = dx::vec3Normalize(local + p);
    const Vector3 s = dx::vec3Normalize(dx::vec3Cross(v, up));
    const Vector3 u = dx::vec3Normalize(dx::vec3Cross(s, v));
    return p + toVector3(dx::vec3Transform(local, basis(v, u, s)));
}

// Forward is rebuilt as up × side, so the three normalized rows are square to one another even
// when the key's direction is not square to its up.
dx::Quaternion keyOrientation(const PathKey& key) {
    const Vector3 side = dx::vec3Cross(key.direction, key.up);
    return dx::quaternionRotationMatrix(basis(dx::vec3Normalize(dx::vec3Cross(key.up, side)),
                                              dx::vec3Normalize(key.up), dx::vec3Normalize(side)));
}

}  // namespace

// Key 0 keeps every PathKey default; key 1 moves to the origin at 30 s.
CameraPath::CameraPath() {
    keys.resize(2);
    keys[1].time = 30;
    keys[1].position = {0, 0, 0};
}

bool readPath(std::istream& in, CameraPath& path) {
    // version stays 0 for the count-only form, so no targets, fov or aspect scale are read and
    // those keep their defaults.
    int first = 0, version = 0, count = 0;
    in >> first;
    if (first == -1) {
        in >> version >> path.mode >> count;
    } else {
        count = first;
        path.mode = 0;
    }
    if (!in || count < 0) {
        in.setstate(std::ios::failbit);
        return false;
    }
    // Keys are added as they are read: a damaged count must not reserve memory the text cannot fill.
    path.keys.clear();
    for (int i = 0; i < count; ++i) {
        PathKey& key = path.keys.emplace_back();
        in >> key.interpolation >> key.time >> key.tension;
        readVector(in, key.position);
        readVector(in, key.target);
        readVector(in, key.up);
        // The path-wide targets are read once per key, each key's values overwriting the previous
        // ones.
        if (version > 3 && (path.mode == 3 || path.mode == 4)) {
            readVector(in, path.targetA);
            if (path.mode == 4) readVector(in, path.targetB);
        }
        in >> key.nearPlane >> key.farPlane;
        if (version > 1) in >> key.fov;
        if (version > 2) in >> key.aspectScale;
        // A stream failure stops here with the half-read key kept and the segment lengths not
        // computed.
        key.direction = dx::vec3Normalize(key.position - key.target);
        if (!in) return false;
    }
    computeSegmentLengths(path.keys);
    return true;
}

Segment segmentAt(const CameraPath& path, float x) {
    Segment seg;
    const auto& keys = path.keys;
    if (keys.empty()) return seg;
    const size_t last = keys.size() - 1;
    // Before the first key the segment is 0 to 1, with the fraction clamped to 0 below. At or
    // after the last key, start and end are both the last key and the fraction is 0.
    if (x < keys.front().time) {
        seg.start = 0;
        seg.end = keys.size() > 1 ? 1 : 0;
    } else if (x >= keys.back().time) {
        seg.start = seg.end = last;
    } else {
        size_t c = 0;
        while (c < keys.size() && !(keys[c].time > x)) ++c;
        seg.end = c;
        seg.start = c - 1;
    }
    if (seg.start != seg.end)
        seg.fraction = std::max(0.0f, x - keys[seg.start].time) / (keys[seg.end].time - keys[seg.start].time);
    switch (keys[seg.start].interpolation) {
        case 0:
        case 2: seg.eased = seg.fraction; break;
        case 1: seg.eased = smoothstep(seg.fraction); break;
        // Any other interpolation value holds the start key's eased values for the whole segment.
        default: seg.eased = 0; break;
    }
    return seg;
}

Vector3 pathPosition(const CameraPath& path, float x) {
    if (path.keys.empty()) return PathKey{}.position;
    const Segment seg = segmentAt(path, x);
    const auto& keys = path.keys;
    const PathKey& d = keys[seg.start];
    const PathKey& c = keys[seg.end];
    switch (d.interpolation) {
        case 0: return lerp(d.position, c.position, seg.fraction);
        case 1: return lerp(d.position, c.position, smoothstep(seg.fraction));
        // Each tangent is the chord across the neighbouring keys, halved and scaled by that key's
        // tension. An end key stands in for its own missing neighbour.
        case 2: {
            const Vector3 prev = seg.start > 0 ? keys[seg.start - 1].position : d.position;
            const Vector3 next = seg.end + 1 < keys.size() ? keys[seg.end + 1].position : c.position;
            const Vector3 t1 = (c.position - prev) * (0.5f * d.tension);
            const Vector3 t2 = (next - d.position) * (0.5f * c.tension);
            return dx::vec3Hermite(d.position, t1, c.position, t2, seg.fraction);
        }
        default: return {0, 0, 0};
    }
}

Vector3 pathTarget(const CameraPath& path, float x) {
    if (path.keys.empty()) return {0, 0, 0};
    switch (path.mode) {
        case 3: return path.targetA;
        case 4: {
            const float length = path.keys.back().time;
            // Eased over the whole path rather than per segment: with the last key at 30, x = 15
            // gives smoothstep(0.5) = 0.5, halfway. A path ending at 0 uses targetB.
            return lerp(path.targetA, path.targetB, smoothstep(length != 0 ? x / length : 1));
        }
        case 1: {
            const Vector3 p = pathPosition(path, x);
            // Samples 0.01 s ahead, or 0.01 s behind near the path's end so the difference still
            // points forward. The target is one unit along that direction.
            const Vector3 along = x + 0.01f < path.keys.back().time ? pathPosition(path, x + 0.01f) - p
                                                                     : p - pathPosition(path, x - 0.01f);
            return p + dx::vec3Normalize(along);
        }
        case 2: return relativeTarget(path, x);
        default: {
            const Segment seg = segmentAt(path, x);
            return lerp(path.keys[seg.start].target, path.keys[seg.end].target, smoothstep(seg.eased));
        }
    }
}

Vector3 pathUp(const CameraPath& path, float x) {
    if (path.keys.empty()) return {0, 1, 0};
    const Segment seg = segmentAt(path, x);
    // Slerps the two keys' whole orientations rather than their up vectors, then rotates the unit
    // Y axis by the result.
    const dx::Quaternion q = dx::quaternionSlerp(keyOrientation(path.keys[seg.start]),
                                                 keyOrientation(path.keys[seg.end]), seg.eased);
    return dx::vec3TransformCoord({0, 1, 0}, dx::matrixRotationQuaternion(q));
}

bool rescalePath(CameraPath& path, float extra) {
    const float length = path.keys.empty() ? 0 : path.keys.back().time;
    const float newLength = length + extra;
    // A path whose last key sits at 0 has nothing to stretch; leaving it alone avoids dividing by zero.
    if (newLength <= 0 || length <= 0) return false;
    // A last key at 20 with extra 10 gives factor 1.5, so a key at 8 moves to 12.
    const float factor = newLength / length;
    for (PathKey& key : path.keys) key.time *= factor;
    return true;
}

CameraView cameraAt(const CameraPath& path, float x, float aspect) {
    CameraView v;
    v.eye = pathPosition(path, x);
    v.up = pathUp(path, x);
    v.target = pathTarget(path, x);
    // An empty path keeps CameraView's lens defaults.
    if (!path.keys.empty()) {
        const Segment seg = segmentAt(path, x);
        const PathKey& d = path.keys[seg.start];
        const PathKey& c = path.keys[seg.end];
        // Near and far come from the start key alone, while fov and aspect scale are blended by
        // the eased fraction.
        v.nearPlane = d.nearPlane;
        v.farPlane = d.farPlane;
        v.fov = d.fov + (c.fov - d.fov) * seg.eased;
        v.aspectScale = d.aspectScale + (c.aspectScale - d.aspectScale) * seg.eased;
    }
    v.view = dx::matrixLookAtLH(v.eye, v.target, v.up);
    // The key's fov is the vertical angle on a 4:3 screen; wider screens narrow it.
    const float fovY = v.fov * 3.1416f / 180 / (aspect / 1.333333333f);
    v.projection = dx::matrixPerspectiveFovLH(fovY, aspect * v.aspectScale, v.nearPlane, v.farPlane);
    return v;
}

}  // namespace demo
