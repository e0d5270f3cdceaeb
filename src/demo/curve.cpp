/*
 * Reads curve records from a text stream and evaluates them at a scene's progress. evaluateCurve
 * finds the first point lying past x and blends its value with the previous point's, linearly or,
 * for a smoothed curve, through easedFraction's weighted smoothstep.
 */
#include "demo/curve.h"

#include <cmath>

namespace demo {

bool readCurve(std::istream& in, Curve& curve) {
    int version = 0, count = 0;
    in >> version;
    // Versions 0 and 1 carry no smoothing field, so `smooth` keeps whatever it held before.
    if (version > 1) in >> curve.smooth;
    in >> count;
    if (!in || count < 0) {
        in.setstate(std::ios::failbit);
        return false;
    }
    curve.points.clear();
    for (int i = 0; i < count && in; ++i) {
        CurvePoint p;
        in >> p.x >> p.y >> p.weight;
        if (in) curve.points.push_back(p);
    }
    return bool(in);
}

namespace {

// The eased fraction of a smoothed segment: the weights bend the ramp toward one end, a zero weight at the
// segment's start holds its value.
float easedFraction(float d, float f, float g) {
    const float mean = (f + g) / 2;
    if (mean > 0) {
        f /= mean;
        g /= mean;
    }
    float m;
    if (f == 0) {
        m = 0;
    } else if (f > g) {
        m = g == 0 ? 0 : std::pow(d, f / g);
    } else {
        m = 1 - std::pow(1 - d, g / f);
    }
    // Smoothstep of the bent fraction: m = 0.5 gives (3 - 1) * 0.25 = 0.5, and m = 0 or 1 returns
    // m unchanged.
    return (3 - 2 * m) * m * m;
}

}  // namespace

float evaluateCurve(const Curve& curve, float x) {
    if (x < 0 || x > 1 || curve.points.empty()) return 0;
    if (x == curve.points.front().x) return curve.points.front().y;
    for (size_t i = 1; i < curve.points.size(); ++i) {
        const CurvePoint& q = curve.points[i];
        // An x equal to a later point's x moves on to the segment that point starts, where d = 0
        // gives that point's y; the last point's own x ends the loop and gives 0.
        if (!(x < q.x)) continue;
        const CurvePoint& p = curve.points[i - 1];
        const float d = (x - p.x) / (q.x - p.x);
        const float o = curve.smooth ? easedFraction(d, p.weight, q.weight) : d;
        return (1 - o) * p.y + o * q.y;
    }
    return 0;
}

}  // namespace demo
