#pragma once
// Trails: polylines sampled from positions scripts register over time, which drift by `motion` and spin
// about the Y axis by `spin` with age, and the tube renderer that draws them (shared with
// drawPolygonalTrails).

#include <cstdint>
#include <optional>
#include <vector>

#include "data/smart_pointer.h"
#include "platform/dx/math.h"

namespace render {

struct TrailSample {
    float time = 0;
    dx::Vector3 position{0, 0, 0};
    int32_t sizeFactor = 1;
};

class Trails {
public:
    Trails() { trails.reserve(512); }

    // Trail `k`: the first sample, or time going on (appended), standing still (the last sample moved) or
    // going back (the trail starts again from this sample). Negative `k` is ignored. A size factor, when
    // given, is stored truncated toward zero; samples without one get 1.
    void registerSample(int k, float time, const dx::Vector3& position, std::optional<float> sizeFactor = {});
    void erase(int k);

    // The points of every trail at `points` times from `now` back to just after `now - duration`, newest
    // first, moved by their age, with their width factors. Empty when points < 2 or duration <= 0.
    void sample(float now, int points, float duration, std::vector<std::vector<dx::Vector3>>& positions,
                std::vector<std::vector<float>>& widths) const;

    std::vector<std::vector<TrailSample>> trails;
    dx::Vector3 motion{0, 0, 0};
    float spin = 0;
};

using TrailsHandle = data::ZorSmartPointer<Trails, data::DeleteDestruct<Trails>, data::TypeNameFunctor>;

// The tube vertex: the XYZ-normal-colour-UV layout (FVF 0x152).
struct TubeVertex {
    float x, y, z, nx, ny, nz;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(TubeVertex) == 36);

// Four-sided tubes around each point list with two points or more: 8·(m - 2) + 4 triangles for m points
// (pieces between consecutive points, then a cap to the last). Widths: a list per trail (missing: 1),
// times `width`. Tapered: the tube narrows from the first point to nothing at the last.
std::vector<TubeVertex> buildTubes(const std::vector<std::vector<dx::Vector3>>& points,
                                   const std::vector<std::vector<float>>& widths, float width, bool tapered);

}  // namespace render
