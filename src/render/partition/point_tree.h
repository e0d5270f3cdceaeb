#pragma once
// The space partition scripts build over a cloud of points (`bsp`): a k-d tree that answers which point is
// nearest to a position, and that can draw the splitting planes met on the way down to a position.
//
// Build: the root cell is ±9.9e9 on every axis; a node holding more points than the leaf limit splits at
// the mean of its points on its axis (coordinates ≤ the mean go left), its children taking the next axis.
// An axis along which the points barely spread (less than 1/100 of the spread along the other two) is
// passed over for the next; points that spread along no axis (identical points) stay together in one leaf,
// however many they are, so the build always ends.
//
// Search: down to the leaf holding the position, then back through every subtree whose cell comes within
// the best distance found. Between points at the same distance the first one met wins (a point replaces
// the best only when strictly nearer).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "data/smart_pointer.h"
#include "platform/dx/math.h"

namespace render {

class PointTree {
public:
    static constexpr int kLeafSize = 15;
    static constexpr float kRootExtent = 9.9e9f;
    static constexpr float kSearchRadius = 8999999488.0f;

    struct Node {
        float splitValue = 0;
        int32_t splitAxis = 0;
        std::unique_ptr<Node> left, right;  // left: coordinates ≤ splitValue
        std::vector<uint32_t> points;       // a leaf's point indices
        std::array<float, 3> cellMin{}, cellMax{};
        bool isInternal = false;
        std::array<float, 3> contentMin{}, contentMax{};
        uint32_t openFaces = 63;  // cell faces still at the root's bounds
    };

    // `xyz` holds x, y, z per point; a trailing partial triple is ignored.
    explicit PointTree(const std::vector<float>& xyz, int leafSize = kLeafSize);

    // Index of the point nearest to `position`; -1 for an empty tree or a position farther outside the
    // root cell than the search radius.
    int nearest(const dx::Vector3& position) const;
    // The internal nodes from the root down to the leaf whose cell holds `position`.
    std::vector<const Node*> pathTo(const dx::Vector3& position) const;

    size_t pointCount() const { return points_.size() / 3; }
    const Node* root() const { return root_.get(); }

private:
    void build(Node& node, std::vector<uint32_t> indices, int axis, int depth);
    void searchLeaf(const Node& leaf, const float p[3], int& best, float& bestSq) const;
    void searchSubtree(const Node& node, const float p[3], int& best, float& bestSq) const;
    const float* point(uint32_t i) const { return &points_[size_t(i) * 3]; }

    std::vector<float> points_;
    std::unique_ptr<Node> root_;
    int leafSize_;
};

// The script's `bsp` resource: the tree with its own copy of the points.
struct BSPProxy {
    explicit BSPProxy(const std::vector<float>& xyz) : tree(xyz) {}
    PointTree tree;
};

using BspHandle = data::ZorSmartPointer<BSPProxy, data::DeleteDestruct<BSPProxy>, data::TypeNameFunctor>;

}  // namespace render
