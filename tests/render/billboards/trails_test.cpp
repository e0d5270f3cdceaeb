// Trails: how samples are registered, what the renderer builds, and what reaches the device.

#include "render/billboards/trails.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../meshes/meshes_fixture.h"

namespace render {
namespace {

// Each case lists registerSample calls as (trail, time, x, optional size factor) and the samples
// then expected in trail 0 as (time, x, whole size factor); a call without a factor yields 1.
struct Registration {
    const char* what;
    std::vector<std::tuple<int, float, float, std::optional<float>>> calls;  // trail, time, x, size factor
    std::vector<std::tuple<float, float, int32_t>> expected;                 // trail 0: time, x, size factor
};

TEST(Trails, RegistrationCases) {
    const std::vector<Registration> cases = {
        {"first sample", {{0, 1.0f, 5, {}}}, {{1.0f, 5, 1}}},
        {"time going on appends", {{0, 1.0f, 5, {}}, {0, 2.0f, 6, {}}}, {{1.0f, 5, 1}, {2.0f, 6, 1}}},
        {"equal time replaces the position", {{0, 1.0f, 5, {}}, {0, 1.0f, 9, {}}}, {{1.0f, 9, 1}}},
        {"equal time with a factor replaces it too", {{0, 1.0f, 5, {}}, {0, 1.0f, 9, 3.9f}}, {{1.0f, 9, 3}}},
        {"going back restarts", {{0, 1.0f, 5, {}}, {0, 3.0f, 6, {}}, {0, 2.0f, 7, {}}}, {{2.0f, 7, 1}}},
        {"a factor is truncated toward zero",
         {{0, 1.0f, 5, 0.7f}, {0, 2.0f, 5, -1.5f}},
         {{1.0f, 5, 0}, {2.0f, 5, -1}}},
        {"negative trails are ignored", {{-1, 1.0f, 5, {}}}, {}},
        {"other trails are apart", {{3, 1.0f, 5, {}}, {0, 4.0f, 2, {}}}, {{4.0f, 2, 1}}},
    };
    for (const Registration& c : cases) {
        SCOPED_TRACE(c.what);
        Trails t;
        // Registering trail 3 first still grows the list, so trail 0 exists and takes only its own
        // sample.
        for (const auto& [k, time, x, factor] : c.calls) t.registerSample(k, time, {x, 0, 0}, factor);
        const std::vector<TrailSample> none;
        // When no call created a trail (the negative-index case), the list stays empty and trail 0
        // is compared as an empty vector.
        const std::vector<TrailSample>& trail = t.trails.empty() ? none : t.trails[0];
        ASSERT_EQ(trail.size(), c.expected.size());
        for (size_t i = 0; i < trail.size(); ++i) {
            EXPECT_EQ(trail[i].time, std::get<0>(c.expected[i]));
            EXPECT_EQ(trail[i].position.x, std::get<1>(c.expected[i]));
            EXPECT_EQ(trail[i].sizeFactor, std::get<2>(c.expected[i]));
        }
    }
    // Erasing an index past the list changes nothing; erasing a registered trail empties it but
    // keeps its slot, so trails[1] stays valid to read.
    Trails t;
    t.erase(40);  // beyond the list: nothing
    t.registerSample(1, 0, {0, 0, 0});
    t.erase(1);
    EXPECT_TRUE(t.trails[1].empty());
}

TEST(Trails, SamplingInterpolatesAndMovesWithAge) {
    Trails t;
    t.registerSample(0, 0.0f, {0, 0, 0}, 1.0f);
    t.registerSample(0, 1.0f, {10, 0, 0}, 3.0f);
    std::vector<std::vector<dx::Vector3>> points;
    std::vector<std::vector<float>> widths;
    // Four points spaced a quarter apart back from time 1: at 0.75 the x interpolates 0 to 10 as
    // 7.5, and the size factor 1 to 3 as 2.5.
    t.sample(1.0f, 4, 1.0f, points, widths);  // times 1, 0.75, 0.5, 0.25
    ASSERT_EQ(points[0].size(), 4u);
    EXPECT_FLOAT_EQ(points[0][0].x, 10.0f);
    EXPECT_FLOAT_EQ(points[0][1].x, 7.5f);
    EXPECT_FLOAT_EQ(points[0][3].x, 2.5f);
    EXPECT_FLOAT_EQ(widths[0][1], 2.5f);
    t.motion = {0, 2, 0};
    t.spin = 0;
    // With motion (0, 2, 0) and no spin, the point at time 0.5 is half a second old and drifts 0.5
    // × 2 = 1 in y.
    t.sample(1.0f, 4, 1.0f, points, widths);
    EXPECT_FLOAT_EQ(points[0][2].y, 1.0f);  // half a second old, drifting 2 per second
    // A single point cannot form a trail, so the list comes back empty.
    t.sample(1.0f, 1, 1.0f, points, widths);
    EXPECT_TRUE(points[0].empty());
}

TEST(Trails, TubesHaveTheirCountsAndTaper) {
    struct Case {
        size_t points;
        bool tapered;
    };
    // Each tube piece takes 24 vertices (eight triangles): with n points the list holds (8n − 12)
    // × 3 vertices, e.g. 2 points give 12 and 5 points give 84.
    for (const Case& c : {Case{2, true}, Case{3, true}, Case{5, true}, Case{5, false}, Case{12, true}}) {
        SCOPED_TRACE(c.points);
        std::vector<dx::Vector3> line;
        for (size_t i = 0; i < c.points; ++i) line.push_back({float(i), float(i % 2), 0});
        // The second, empty line adds no vertices, so the count comes from the first line alone.
        const auto v = buildTubes({line, {}}, {{}}, 0.5f, c.tapered);
        ASSERT_EQ(v.size(), (8 * c.points - 12) * 3);
        // The v coordinate of each tube piece's vertices is its point's taper; the cap's is 1.
        for (size_t k = 0; k + 2 < c.points; ++k) {
            // Tapered, piece k of 5 points has v = 1 − k/4: 1, 0.75, 0.5.
            const float expected = c.tapered ? 1.0f - float(k) / float(c.points - 1) : 1.0f;
            EXPECT_FLOAT_EQ(v[k * 24].v, expected) << "piece " << k;
        }
        EXPECT_FLOAT_EQ(v.back().v, 1.0f);
        // The untapered first corner lies width · width away from its point (factor = width).
        if (!c.tapered) {
            const float dx = v[0].x - line[0].x, dy = v[0].y - line[0].y, dz = v[0].z - line[0].z;
            EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + dz * dz), std::sqrt(2.0f) * 0.5f, 1e-5f);
        }
    }
}

using TrailsScriptTest = testing::MeshesApiTest;

TEST_F(TrailsScriptTest, DrawsOneListOfTubesOrNothing) {
    run(R"(
        trails tr;
        tr.registerTimePosition(0, 0.0, vector3(0, 0, 0));
        tr.registerTimePosition(0, 1.0, vector3(1, 0, 0));
        tr.registerTimePosition(2, 0.5, vector3(0, 1, 0));
        tr.draw(0.1, 1.0, 1, 1.0);
        tr.draw(0.1, 1.0, 8, 0.0);
        tr.draw(0.1, 1.0, 5, 1.0);
        vectorN v;
        v.push_back(0); v.push_back(0); v.push_back(0);
        v.push_back(1); v.push_back(0); v.push_back(0);
        v.push_back(2); v.push_back(1); v.push_back(0);
        drawPolygonalTrails(v, 0.2);
    )");
    // Only the five-point draw and the polygonal trails reach the device; the draws with one point
    // and with a final 0 add no call. Trails 0 and 2 are drawn, and the empty trail 1 is skipped.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitiveCount, 2u * (8 * 5 - 12));  // two trails of five points
    EXPECT_EQ(draws[0].fvf, 0x152u);
    EXPECT_EQ(draws[0].stride, 36u);
    // Three polygonal points give 8 × 3 − 12 = 12 triangles.
    EXPECT_EQ(draws[1].primitiveCount, 8u * 3 - 12);
}

}  // namespace
}  // namespace render
