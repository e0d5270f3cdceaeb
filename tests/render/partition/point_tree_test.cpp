// The point tree against brute force on several kinds of cloud, its build rules, and the script side.

#include "render/partition/point_tree.h"

#include <gtest/gtest.h>

#include <random>

#include "../render_fixture.h"
#include "render/partition/partition_api.h"

namespace render {
namespace {

int bruteForceNearest(const std::vector<float>& xyz, const dx::Vector3& p) {
    int best = -1;
    float bestSq = INFINITY;
    for (size_t i = 0; i + 2 < xyz.size(); i += 3) {
        const float dx = xyz[i] - p.x, dy = xyz[i + 1] - p.y, dz = xyz[i + 2] - p.z;
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < bestSq) bestSq = d, best = int(i / 3);
    }
    return best;
}

float distanceSq(const std::vector<float>& xyz, int i, const dx::Vector3& p) {
    const float dx = xyz[size_t(i) * 3] - p.x, dy = xyz[size_t(i) * 3 + 1] - p.y,
                dz = xyz[size_t(i) * 3 + 2] - p.z;
    return dx * dx + dy * dy + dz * dz;
}

std::vector<float> cloud(const std::string& kind, std::mt19937& rng) {
    std::uniform_real_distribution<float> unit(-1, 1);
    std::normal_distribution<float> spread(0, 0.02f);
    std::vector<float> xyz;
    if (kind == "uniform") {
        for (int i = 0; i < 3000 * 3; ++i) xyz.push_back(unit(rng) * 50);
    } else if (kind == "clustered") {
        for (int c = 0; c < 12; ++c) {
            const float cx = unit(rng) * 100, cy = unit(rng) * 100, cz = unit(rng) * 100;
            for (int i = 0; i < 250; ++i)
                xyz.insert(xyz.end(), {cx + spread(rng), cy + spread(rng), cz + spread(rng)});
        }
    } else if (kind == "duplicates") {  // many copies of few points, and a flat sheet
        for (int i = 0; i < 1500; ++i) xyz.insert(xyz.end(), {float(i % 5), 0, 0});
        for (int i = 0; i < 1500; ++i) xyz.insert(xyz.end(), {unit(rng), unit(rng), 7});
    }
    return xyz;
}

TEST(PointTree, NearestPointEqualsBruteForce) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> query(-120, 120);
    for (const char* kind : {"uniform", "clustered", "duplicates"}) {
        SCOPED_TRACE(kind);
        const std::vector<float> xyz = cloud(kind, rng);
        const PointTree tree(xyz);
        for (int q = 0; q < 2000; ++q) {
            const dx::Vector3 p{query(rng), query(rng), query(rng) * 0.1f};
            const int expected = bruteForceNearest(xyz, p);
            const int found = tree.nearest(p);
            ASSERT_GE(found, 0);
            // Points at the same distance may be found in another order; the distance must be the best.
            ASSERT_EQ(distanceSq(xyz, found, p), distanceSq(xyz, expected, p)) << "query " << q;
        }
    }
}

TEST(PointTree, BuildRules) {
    // Fewer than 16 points: one leaf, every point compared; ties go to the first in leaf order.
    const std::vector<float> few = {1, 0, 0, -1, 0, 0, 0, 5, 0};
    const PointTree small(few);
    EXPECT_FALSE(small.root()->isInternal);
    EXPECT_EQ(small.nearest({0, 0, 0}), 0);
    EXPECT_EQ(small.nearest({0, 4, 0}), 2);
    // Empty and far away.
    EXPECT_EQ(PointTree({}).nearest({0, 0, 0}), -1);
    EXPECT_EQ(PointTree({1, 2}).nearest({0, 0, 0}), -1);  // a partial triple is no point
    EXPECT_EQ(small.nearest({2e10f, 0, 0}), -1);
    // The search starts from a best distance of 9.9e9: no point that far counts.
    EXPECT_EQ(small.nearest({9.0e9f, 0, 0}), 0);
    EXPECT_EQ(small.nearest({1.8e10f, 0, 0}), -1);
    // Forty identical points cannot be split: the build ends with them in one leaf.
    std::vector<float> same;
    for (int i = 0; i < 40; ++i) same.insert(same.end(), {3, 3, 3});
    const PointTree stack(same);
    EXPECT_FALSE(stack.root()->isInternal);
    EXPECT_EQ(stack.root()->points.size(), 40u);
    EXPECT_EQ(stack.nearest({0, 0, 0}), 0);
    // Points spread along z only: x and y are passed over, the root splits on z at the mean, and the
    // children's open faces lose the cut face.
    std::vector<float> column;
    for (int i = 0; i < 32; ++i) column.insert(column.end(), {0, 0, float(i)});
    const PointTree tree(column);
    ASSERT_TRUE(tree.root()->isInternal);
    EXPECT_EQ(tree.root()->splitAxis, 2);
    EXPECT_FLOAT_EQ(tree.root()->splitValue, 15.5f);
    EXPECT_EQ(tree.root()->left->openFaces, 63u & ~32u);
    EXPECT_EQ(tree.root()->right->openFaces, 63u & ~16u);
    EXPECT_FLOAT_EQ(tree.root()->left->cellMax[2], 15.5f);
    EXPECT_FLOAT_EQ(tree.root()->contentMax[2], 31.0f);
    // renderBoxTo's planes: one quad per internal node on the way down, in its split plane.
    const auto quads = splitPlaneQuads(tree, {0, 0, 3});
    EXPECT_EQ(quads.size(), 6 * tree.pathTo({0, 0, 3}).size());
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(quads[size_t(k)].z, 15.5f);
}

using PartitionScriptTest = testing::RenderApiTest;

TEST_F(PartitionScriptTest, ScriptsBuildAndQueryTheTree) {
    const std::string log = run(R"(
        vectorN v;
        for (int i = 0; i < 100; i++) { v.push_back(i); v.push_back(0); v.push_back(0); }
        bsp tree = createSpacePartitionForNodes(v);
        record("" + tree.getClosestPoint(vector3(41.2, 3, 0)));
        bsp empty;
        record("" + empty.getClosestPoint(vector3(0, 0, 0)));
        tree.renderBoxTo(vector3(5, 0, 0));
    )");
    EXPECT_EQ(log, "41;-1;");
}

}  // namespace
}  // namespace render
