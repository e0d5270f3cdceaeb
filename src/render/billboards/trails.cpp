/*
 * Keeps timed position samples per trail index and resamples them at evenly spaced times, shifted
 * and turned by their age. It also turns point lists into four-sided tube triangles.
 * registerSample and erase edit `trails`; sample reads it along with `motion` and `spin`. The
 * lists sample fills (points and widths per trail) are the input buildTubes takes.
 */
#include "render/billboards/trails.h"

#include <cmath>

#include "render/billboards/camera_facing.h"

namespace render {

// ---- [samples] ----

namespace {

// Truncates toward zero and clamps values beyond the int32 range. For example, 3e9 gives INT32_MAX
// and -2.7 gives -2. NaN fails both comparisons and falls through to 0.
int32_t truncatedFactor(float f) {
    if (!(f > -2147483648.0f && f < 2147483647.0f)) return f > 0 ? INT32_MAX : (f < 0 ? INT32_MIN : 0);
    return int32_t(f);
}

}  // namespace

void Trails::registerSample(int k, float time, const dx::Vector3& position, std::optional<float> sizeFactor) {
    if (k < 0) return;
    // Grows the list to reach index k, leaving empty trails at any skipped indices. For example, k
    // = 5 with 2 trails gives 6.
    if (size_t(k) >= trails.size()) trails.resize(size_t(k) + 1);
    std::vector<TrailSample>& trail = trails[size_t(k)];
    const int32_t factor = sizeFactor ? truncatedFactor(*sizeFactor) : 1;
    // Because equal times overwrite and earlier times clear, a trail's sample times always
    // strictly increase. sample's interpolation divides by that time gap.
    if (!trail.empty() && time == trail.back().time) {
        trail.back().position = position;
        if (sizeFactor) trail.back().sizeFactor = factor;
        return;
    }
    if (!trail.empty() && time < trail.back().time) trail.clear();  // back in time: start again
    trail.push_back({time, position, factor});
}

void Trails::erase(int k) {
    if (k >= 0 && size_t(k) < trails.size()) trails[size_t(k)].clear();
}

void Trails::sample(float now, int points, float duration, std::vector<std::vector<dx::Vector3>>& positions,
                    std::vector<std::vector<float>>& widths) const {
    // One output list per trail index, empty trails included, so output index k stays trail k.
    positions.assign(trails.size(), {});
    widths.assign(trails.size(), {});
    // The negated test also rejects a NaN duration.
    if (points < 2 || !(duration > 0)) return;
    for (size_t k = 0; k < trails.size(); ++k) {
        const std::vector<TrailSample>& trail = trails[k];
        if (trail.empty()) continue;
        // Times newest first. With points = 4, duration = 2 and now = 10, t is 10, 9.5, 9 and 8.5.
        // now - duration itself is never sampled.
        for (int j = points; j >= 1; --j) {
            const float t = now - duration + float(j) * duration / float(points);
            const TrailSample* a = &trail.back();
            const TrailSample* b = a;
            float f = 0;
            // Times after the newest sample or before the oldest clamp to that sample, with f = 0.
            if (t >= trail.back().time) {
                a = b = &trail.back();
            } else if (t < trail.front().time) {
                a = b = &trail.front();
            } else {
                // t lies in [front.time, back.time) here, so the scan stops at the first sample
                // later than t with u between 1 and size - 1.
                size_t u = 1;
                while (u < trail.size() && !(t < trail[u].time)) ++u;
                a = &trail[u - 1], b = &trail[u];
                f = (t - a->time) / (b->time - a->time);
            }
            // The drift by motion × age is applied first. The result is then turned about the
            // world Y axis through the origin by age × spin.
            const float age = now - t;
            dx::Vector3 p = a->position + (b->position - a->position) * f + motion * age;
            p = dx::vec3TransformCoord(p, dx::matrixRotationY(age * spin));
            positions[k].push_back(p);
            // The width factor is interpolated between the two samples like the position.
            widths[k].push_back(float(a->sizeFactor) + float(b->sizeFactor - a->sizeFactor) * f);
        }
    }
}

// ---- [tubes] ----

std::vector<TubeVertex> buildTubes(const std::vector<std::vector<dx::Vector3>>& points,
                                   const std::vector<std::vector<float>>& widths, float width, bool tapered) {
    std::vector<TubeVertex> out;
    for (size_t t = 0; t < points.size(); ++t) {
        const std::vector<dx::Vector3>& P = points[t];
        const size_t m = P.size();
        if (m < 2) continue;
        // Widths default to 1 for any trail or point the width lists do not reach.
        auto factor = [&](size_t k) {
            return t < widths.size() && k < widths[t].size() ? widths[t][k] : 1.0f;
        };
        // Side vectors of each segment's frame, each frame starting from the one before.
        std::vector<dx::Vector3> a(m - 1), b(m - 1);
        // Seed reference vector. Each segment's s1 is r with its component along d removed, and r
        // then becomes s1. The frame therefore turns as little as possible from segment to
        // segment.
        dx::Vector3 r{0.5f, -0.6f, 0.6f};
        for (size_t k = 0; k + 1 < m; ++k) {
            const dx::Vector3 diff = P[k] - P[k + 1];
            // Coincident points get the direction (1, 0, 0).
            const dx::Vector3 d =
                dx::vec3LengthSq(diff) == 0 ? dx::Vector3{1, 0, 0} : dx::vec3Normalize(diff);
            const dx::Vector3 s1 = dx::vec3Normalize(dx::vec3Cross(dx::vec3Cross(d, r), d));
            const dx::Vector3 s2 = dx::vec3Normalize(dx::vec3Cross(d, s1));
            // a and b are half-extents: a point's corners sit at ±a ±b around it.
            a[k] = s1 * (factor(k) * width);
            b[k] = s2 * (factor(k) * width);
            r = s1;
        }
        // With m = 5, the taper factors are 1, 0.75, 0.5, 0.25 and 0.
        auto taper = [&](size_t k) { return tapered ? 1.0f - float(k) / float(m - 1) : 1.0f; };
        auto corners = [&](size_t k, float f, dx::Vector3 c[4]) {
            c[0] = P[k] - a[k] * f - b[k] * f;
            c[1] = P[k] + a[k] * f - b[k] * f;
            c[2] = P[k] + a[k] * f + b[k] * f;
            c[3] = P[k] - a[k] * f + b[k] * f;
        };
        auto vertex = [](const dx::Vector3& p, const dx::Vector3& centre, float u, float v) {
            // The normal runs from the ring's centre out to the corner, so each vertex gets a
            // smoothed corner normal rather than a face normal.
            const dx::Vector3 n = dx::vec3Normalize(p - centre);
            return TubeVertex{p.x, p.y, p.z, n.x, n.y, n.z, 0xffffffffu, u, v};
        };
        // A triangle wound clockwise seen from outside (the side its normals point to).
        auto triangle = [&](TubeVertex v0, TubeVertex v1, TubeVertex v2) {
            const dx::Vector3 e1{v1.x - v0.x, v1.y - v0.y, v1.z - v0.z},
                e2{v2.x - v0.x, v2.y - v0.y, v2.z - v0.z};
            const dx::Vector3 outward{v0.nx + v1.nx + v2.nx, v0.ny + v1.ny + v2.ny, v0.nz + v1.nz + v2.nz};
            // Swaps two vertices when the triangle's geometric normal points against the sum of
            // its vertex normals.
            if (dx::vec3Dot(dx::vec3Cross(e1, e2), outward) < 0) std::swap(v1, v2);
            out.insert(out.end(), {v0, v1, v2});
        };
        // Covers segments up to the one ending at point m - 2, with 4 faces × 2 triangles each.
        // The last segment becomes the cap. With m = 2 there are no pieces, only the 4 cap
        // triangles.
        for (size_t k = 0; k + 2 < m; ++k) {
            dx::Vector3 near[4], far[4];
            const float fk = taper(k), fk1 = taper(k + 1);
            corners(k, fk, near);
            corners(k + 1, fk1, far);
            for (int face = 0; face < 4; ++face) {
                const int c0 = face, c1 = (face + 1) % 4;
                const TubeVertex n0 = vertex(near[c0], P[k], 0, fk), n1 = vertex(near[c1], P[k], 0.5f, fk);
                const TubeVertex f0 = vertex(far[c0], P[k + 1], 0, fk1),
                                 f1 = vertex(far[c1], P[k + 1], 0.5f, fk1);
                triangle(n0, n1, f1);
                triangle(n0, f1, f0);
            }
        }
        // The cap: the last frame's corners, scaled by the taper of the next-to-last point whatever the
        // mode, joined to the tip.
        dx::Vector3 base[4];
        // With m = 5 this factor is 0.25; with m = 2 it is 1.
        corners(m - 2, 1.0f - float(m - 2) / float(m - 1), base);
        const dx::Vector3 tip = P[m - 1];
        for (int face = 0; face < 4; ++face) {
            const TubeVertex v0 = vertex(base[face], P[m - 2], 0, 1),
                             v1 = vertex(base[(face + 1) % 4], P[m - 2], 0, 1);
            // Each cap face's normal runs from the base ring's centre to the midpoint of the
            // face's base edge. The tip vertex shares it.
            const dx::Vector3 side = (base[face] + base[(face + 1) % 4]) * 0.5f - P[m - 2];
            const dx::Vector3 n = dx::vec3Normalize(side);
            triangle(v0, v1, TubeVertex{tip.x, tip.y, tip.z, n.x, n.y, n.z, 0xffffffffu, 0, 1});
        }
    }
    return out;
}

}  // namespace render
