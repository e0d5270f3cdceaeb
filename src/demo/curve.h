#pragma once
// Curves: a value over a scene's progress (0 to 1), linear or eased between points.

#include <istream>
#include <vector>

namespace demo {

struct CurvePoint {
    float x = 0;       // position on the scene's progress
    float y = 0;       // value
    float weight = 0;  // shapes the easing of the segments next to the point
};

struct Curve {
    int smooth = 0;  // 0: linear between points, else eased
    std::vector<CurvePoint> points;
};

// Reads a curve record: version; `smooth` when the version is above 1; point count; x, y, weight per
// point. False when the stream fails (the curve then holds what was read).
bool readCurve(std::istream& in, Curve& curve);

// The curve's value at x; 0 outside 0..1, at or after the last point, and for a curve without points.
float evaluateCurve(const Curve& curve, float x);

}  // namespace demo
