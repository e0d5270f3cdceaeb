// Extruded text: the topology of the faces, the em-unit size against FreeType's own outline box, the
// winding, and the fallback of a missing face.

#include "platform/dx/text_mesh.h"

#include <gtest/gtest.h>

#include FT_BBOX_H
#include FT_OUTLINE_H

#include <cmath>

#include <map>
#include <set>
#include <tuple>

namespace dx {
namespace {

// V - E + F of the triangles whose normals point along `z` (a face of the text), with vertices welded by
// position: 1 for a disc, 0 for a ring.
int eulerCharacteristic(const TextGeometry& g, float z) {
    std::map<std::tuple<long, long>, int> welded;
    std::set<std::pair<int, int>> edges;
    int faces = 0;
    for (size_t i = 0; i < g.indices.size(); i += 3) {
        if (g.normals[g.indices[i]].z != z) continue;
        ++faces;
        int v[3];
        for (int k = 0; k < 3; ++k) {
            const Vector3& p = g.positions[g.indices[i + size_t(k)]];
            const auto key = std::make_tuple(std::lround(p.x * 1e5), std::lround(p.y * 1e5));
            v[k] = welded.emplace(key, int(welded.size())).first->second;
        }
        for (int k = 0; k < 3; ++k)
            edges.insert({std::min(v[k], v[(k + 1) % 3]), std::max(v[k], v[(k + 1) % 3])});
    }
    return int(welded.size()) - int(edges.size()) + faces;
}

class TextMeshTest : public ::testing::Test {
protected:
    FontLibrary fonts;
};

TEST_F(TextMeshTest, TheLetterOHasAHoleAndTheFontsEmBounds) {
    std::string error;
    FT_Face face = fonts.face("Liberation Sans", false, error);
    ASSERT_NE(face, nullptr) << error;
    TextGeometry o;
    ASSERT_TRUE(buildTextGeometry(face, "O", 0.001f, 0.25f, o, error)) << error;
    EXPECT_EQ(eulerCharacteristic(o, -1), 0);  // a ring: one hole
    EXPECT_EQ(eulerCharacteristic(o, 1), 0);
    TextGeometry i;
    ASSERT_TRUE(buildTextGeometry(face, "I", 0.001f, 0.25f, i, error)) << error;
    EXPECT_EQ(eulerCharacteristic(i, -1), 1);  // a disc

    // The box of the outline as FreeType measures it, in em units.
    ASSERT_EQ(FT_Load_Char(face, 'O', FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING), 0);
    FT_BBox box;
    FT_Outline_Get_BBox(&face->glyph->outline, &box);
    const float em = float(face->units_per_EM);
    Vector3 low{1e9f, 1e9f, 1e9f}, high{-1e9f, -1e9f, -1e9f};
    for (const Vector3& p : o.positions) {
        low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
        high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
    }
    // Chords lie inside the curve by at most the deviation.
    EXPECT_NEAR(low.x, float(box.xMin) / em, 0.0011f);
    EXPECT_NEAR(high.x, float(box.xMax) / em, 0.0011f);
    EXPECT_NEAR(low.y, float(box.yMin) / em, 0.0011f);
    EXPECT_NEAR(high.y, float(box.yMax) / em, 0.0011f);
    EXPECT_GT(high.y, 0.6f);  // a capital letter is most of an em high
    EXPECT_LT(high.y, 0.8f);
    EXPECT_FLOAT_EQ(low.z, 0.0f);
    EXPECT_FLOAT_EQ(high.z, 0.25f);
}

TEST_F(TextMeshTest, FacesAreClockwiseSeenFromOutsideAndGlyphsFollowTheAdvance) {
    std::string error;
    FT_Face face = fonts.face("Liberation Sans", false, error);
    ASSERT_NE(face, nullptr) << error;
    TextGeometry g;
    ASSERT_TRUE(buildTextGeometry(face, "AB", 0.001f, 0.1f, g, error)) << error;
    for (size_t t = 0; t < g.indices.size(); t += 3) {
        const Vector3 a = g.positions[g.indices[t]], b = g.positions[g.indices[t + 1]],
                      c = g.positions[g.indices[t + 2]];
        const Vector3 cross = vec3Cross({b.x - a.x, b.y - a.y, b.z - a.z}, {c.x - a.x, c.y - a.y, c.z - a.z});
        if (vec3Length(cross) < 1e-9f) continue;
        ASSERT_GT(vec3Dot(cross, g.normals[g.indices[t]]), 0.0f) << "triangle " << t / 3;
    }
    ASSERT_EQ(FT_Load_Char(face, 'A', FT_LOAD_NO_SCALE), 0);
    const float advance = float(face->glyph->advance.x) / float(face->units_per_EM);
    float lowB = 1e9f;
    TextGeometry b;
    ASSERT_TRUE(buildTextGeometry(face, "B", 0.001f, 0.1f, b, error));
    for (const Vector3& p : b.positions) lowB = std::min(lowB, p.x);
    float lowSecond = 1e9f;  // the B of "AB": everything right of A's advance
    for (const Vector3& p : g.positions)
        if (p.x >= advance) lowSecond = std::min(lowSecond, p.x);
    EXPECT_NEAR(lowSecond, lowB + advance, 1e-4f);
}

TEST_F(TextMeshTest, AMissingFaceFallsBackToAMetricCompatibleOneAndSaysSoOnce) {
    std::string error;
    ::testing::internal::CaptureStdout();
    FT_Face first = fonts.face("Arial", false, error);
    FT_Face second = fonts.face("Arial", false, error);
    const std::string said = ::testing::internal::GetCapturedStdout();
    ASSERT_NE(first, nullptr) << error;
    EXPECT_EQ(first, second);
    if (fonts.familyOf("Arial", false) == "Arial") GTEST_SKIP() << "this machine has Arial itself";
    EXPECT_EQ(fonts.familyOf("Arial", false), "Liberation Sans");
    EXPECT_EQ(said,
              "FONT: [Arial] not installed; using Liberation Sans, which fontconfig offers in its place\n");
}

}  // namespace
}  // namespace dx
