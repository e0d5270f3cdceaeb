/*
 * Builds a k-d tree over a copied point cloud and answers nearest-point and path queries on it.
 * The constructor seeds the root cell and calls build, which recurses over point indices. Each
 * node records its content bounds and becomes either a leaf keeping its indices or a split whose
 * two children take the parent's cell cut at the mean. nearest descends to one leaf and searches
 * it, then climbs back and searches each untaken sibling through searchSubtree, which prunes cells
 * beyond the current best distance. pathTo repeats only the descent, for drawing.
 */
#include "render/partition/point_tree.h"

#include <algorithm>
#include <cmath>

namespace render {

namespace {

// Beyond this depth a node stays a leaf: only pathological clouds get there, and a deep recursion would
// cost the stack more than a long leaf costs the search.
constexpr int kMaxDepth = 96;

float boxDistanceOnAxis(float value, float low, float high) {
    if (value < low) return low - value;
    if (value > high) return value - high;
    return 0;
}

}  // namespace

// The points are copied and trimmed to whole triples. With none left, no root is made, and nearest
// and pathTo then give -1 and an empty path.
PointTree::PointTree(const std::vector<float>& xyz, int leafSize)
    : points_(xyz.begin(), xyz.begin() + long(xyz.size() / 3 * 3)), leafSize_(leafSize) {
    if (points_.empty()) return;
    root_ = std::make_unique<Node>();
    root_->cellMin = {-kRootExtent, -kRootExtent, -kRootExtent};
    root_->cellMax = {kRootExtent, kRootExtent, kRootExtent};
    std::vector<uint32_t> all(pointCount());
    for (uint32_t i = 0; i < all.size(); ++i) all[i] = i;
    build(*root_, std::move(all), 0, 0);
}

void PointTree::build(Node& node, std::vector<uint32_t> indices, int axis, int depth) {
    // The bounds start inverted so the first point sets them. The sum is kept in double to build
    // the mean.
    std::array<float, 3> low{INFINITY, INFINITY, INFINITY}, high{-INFINITY, -INFINITY, -INFINITY};
    std::array<double, 3> sum{0, 0, 0};
    for (uint32_t i : indices)
        for (int a = 0; a < 3; ++a) {
            low[size_t(a)] = std::min(low[size_t(a)], point(i)[a]);
            high[size_t(a)] = std::max(high[size_t(a)], point(i)[a]);
            sum[size_t(a)] += point(i)[a];
        }
    node.contentMin = low, node.contentMax = high;
    auto makeLeaf = [&] {
        node.isInternal = false;
        node.points = std::move(indices);
    };
    // With the default limit of 15, a leaf holds up to 15 points searched one by one. Past
    // kMaxDepth, any number can remain.
    if (int(indices.size()) <= leafSize_ || depth >= kMaxDepth) return makeLeaf();
    // An axis the points barely spread along is passed over; after three tries they spread along none.
    int tries = 0;
    for (;; ++tries, axis = (axis + 1) % 3) {
        if (tries == 3) return makeLeaf();
        const float extent = high[size_t(axis)] - low[size_t(axis)];
        const float others = std::max(high[size_t((axis + 1) % 3)] - low[size_t((axis + 1) % 3)],
                                      high[size_t((axis + 2) % 3)] - low[size_t((axis + 2) % 3)]);
        // Example starting on y, with extents x = 5, y = 0.02, z = 3: 0.02 < 0.01 × 5, so y is
        // skipped; z has 3 ≥ 0.05 and is taken. Identical points have extent 0 everywhere and
        // reach tries == 3.
        if (extent > 0 && !(extent < 0.01f * others)) break;
    }
    const float mean = float(sum[size_t(axis)] / double(indices.size()));
    std::vector<uint32_t> leftIndices, rightIndices;
    // Points equal to the mean go left: x = 0, 1, 2, 10 gives mean 3.25, with 0, 1, 2 on the left
    // and 10 on the right.
    for (uint32_t i : indices) (point(i)[axis] <= mean ? leftIndices : rightIndices).push_back(i);
    // Rounding can put every point on one side of the mean of a tiny spread: then they stay together.
    if (leftIndices.empty() || rightIndices.empty()) return makeLeaf();
    node.isInternal = true;
    node.splitAxis = axis;
    node.splitValue = mean;
    // Each axis has two bits, low face then high: x uses 1 and 2, y uses 4 and 8, z uses 16 and
    // 32, so the default 63 marks all six faces open.
    const uint32_t lowFace = 1u << (axis * 2), highFace = 2u << (axis * 2);
    auto child = [&](std::vector<uint32_t>&& side, bool isLeft) {
        auto c = std::make_unique<Node>();
        c->cellMin = node.cellMin, c->cellMax = node.cellMax;
        (isLeft ? c->cellMax : c->cellMin)[size_t(axis)] = mean;
        // The left child's cell ends at the cut (its high face), the right child's starts there.
        c->openFaces = node.openFaces & ~(isLeft ? highFace : lowFace);
        // The child starts on the next axis, so splits cycle x, y, z unless an axis is skipped.
        build(*c, std::move(side), (axis + 1) % 3, depth + 1);
        return c;
    };
    node.left = child(std::move(leftIndices), true);
    node.right = child(std::move(rightIndices), false);
    // The node's content box becomes the union of its children's.
    for (int a = 0; a < 3; ++a) {
        node.contentMin[size_t(a)] =
            std::min(node.left->contentMin[size_t(a)], node.right->contentMin[size_t(a)]);
        node.contentMax[size_t(a)] =
            std::max(node.left->contentMax[size_t(a)], node.right->contentMax[size_t(a)]);
    }
}

void PointTree::searchLeaf(const Node& leaf, const float p[3], int& best, float& bestSq) const {
    for (uint32_t i : leaf.points) {
        const float* q = point(i);
        const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (d < bestSq) bestSq = d, best = int(i);
    }
}

void PointTree::searchSubtree(const Node& node, const float p[3], int& best, float& bestSq) const {
    // On each axis, the gap from p to the cell is compared with the best distance. A cell beyond
    // it on any one axis cannot hold a nearer point, so that cell and its subtree are skipped.
    const float radius = std::sqrt(bestSq);
    for (int a = 0; a < 3; ++a)
        if (boxDistanceOnAxis(p[a], node.cellMin[size_t(a)], node.cellMax[size_t(a)]) > radius) return;
    if (!node.isInternal) return searchLeaf(node, p, best, bestSq);
    // The side p lies on is searched first, so bestSq shrinks before the far side is tested.
    const bool leftFirst = p[node.splitAxis] <= node.splitValue;
    const Node* first = leftFirst ? node.left.get() : node.right.get();
    const Node* second = leftFirst ? node.right.get() : node.left.get();
    if (first) searchSubtree(*first, p, best, bestSq);
    if (second) searchSubtree(*second, p, best, bestSq);
}

std::vector<const PointTree::Node*> PointTree::pathTo(const dx::Vector3& position) const {
    std::vector<const Node*> path;
    const float p[3] = {position.x, position.y, position.z};
    for (const Node* node = root_.get(); node && node->isInternal;) {
        path.push_back(node);
        const Node* near = p[node->splitAxis] <= node->splitValue ? node->left.get() : node->right.get();
        // If the near child is missing, the walk takes whichever child exists.
        node = near ? near : (node->left ? node->left.get() : node->right.get());
    }
    return path;
}

int PointTree::nearest(const dx::Vector3& position) const {
    if (!root_) return -1;
    const float p[3] = {position.x, position.y, position.z};
    for (int a = 0; a < 3; ++a)
        if (boxDistanceOnAxis(p[a], -kRootExtent, kRootExtent) > kSearchRadius) return -1;
    // Down to the leaf first, so the best distance is small before the other subtrees are looked at.
    std::vector<const Node*> path;
    const Node* node = root_.get();
    while (node->isInternal) {
        path.push_back(node);
        const Node* near = p[node->splitAxis] <= node->splitValue ? node->left.get() : node->right.get();
        node = near ? near : (node->left ? node->left.get() : node->right.get());
    }
    int best = -1;
    // 9.801e19 is kRootExtent squared (9.9e9²), so the starting radius equals the root cell's
    // half-width.
    float bestSq = 9.801e19f;
    searchLeaf(*node, p, best, bestSq);
    for (auto it = path.rbegin(); it != path.rend(); ++it) {
        const Node* parent = *it;
        // The && parent->left matches the descent's fallback. When the left child is missing, the
        // walk went right, so the sibling is the null left child and nothing more is searched.
        const bool wentLeft = p[parent->splitAxis] <= parent->splitValue && parent->left;
        const Node* other = wentLeft ? parent->right.get() : parent->left.get();
        if (other) searchSubtree(*other, p, best, bestSq);
    }
    return best;
}

}  // namespace render
