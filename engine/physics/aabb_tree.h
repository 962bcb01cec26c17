// engine/physics/aabb_tree.h — the broadphase: a bounding-volume tree of axis-aligned boxes.
//
// AabbTree holds one leaf per item (an index chosen by the owner) with a float box that must
// contain the item's exact shape, and a 32-bit mask (the item's layer bit). Internal nodes keep
// the union of their children's boxes and masks. The tree is built top-down in one pass
// (binned surface-area heuristic) for bulk loads and changed leaf by leaf afterwards (insert by
// least added surface area, remove by splicing in the sibling); every change refits the
// ancestors and rotates unbalanced ones (no child more than one level taller than its
// sibling), so a query always sees a valid tree of logarithmic depth.
//
// Cast visits the leaves whose box, grown by the caster's half size, the cast line enters no
// later than the current limit, nearest entry first within each pair of children, and prunes
// every subtree that the line enters only beyond the limit. The visitor lowers the limit as it
// finds hits, so a cast stops as soon as nothing left can be nearer than its best hit.
//
// Owns its nodes; depends on nothing but the standard library. Not thread-safe (Cast reuses a
// scratch stack).
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace engine {

// An axis-aligned box in float. Left uninitialised by `Aabb a;` (the tree's builder makes
// many scratch boxes); `Aabb{}` is all zeros.
struct Aabb {
    float lo[3];
    float hi[3];

    // True when `inner` lies within this box (boundaries included).
    bool Contains(const Aabb& inner) const;
    // Smallest box holding both.
    static Aabb Union(const Aabb& a, const Aabb& b);
    // Half the surface area (the cost measure of the tree).
    float HalfArea() const;
};

// A cast line for AabbTree::Cast: origin + t * direction, with every box grown by `grow`.
struct TreeCast {
    double origin[3] = {0, 0, 0};
    double inv[3] = {0, 0, 0};        // 1 / direction, per axis
    bool parallel[3] = {true, true, true};  // direction component is zero
    double grow[3] = {0, 0, 0};
    std::uint32_t mask = 0xFFFFFFFFu;
    // Worked out once for Enter: origin + grow and origin - grow (a box grown by `grow` seen
    // from the origin is the box seen from these), and whether t grows with the coordinate.
    double loFrom[3] = {0, 0, 0}, hiFrom[3] = {0, 0, 0};
    bool ascending[3] = {true, true, true};
    // Along a parallel axis the line misses a box whose lo > loFrom or hi < hiFrom; for float
    // bounds that is exactly lo > loFloor or hi < hiCeil (the nearest floats below and above).
    float loFloor[3] = {0, 0, 0}, hiCeil[3] = {0, 0, 0};

    TreeCast() = default;
    TreeCast(const double origin[3], const double direction[3], const double grow[3], std::uint32_t mask);

    // True when the line enters `box` (grown) at some t <= limit and leaves it at t >= 0;
    // `enter` receives the entry t (may be negative). The boxes carry room for rounding, so
    // the order of the sums here need not match the exact tests.
    bool Enter(const Aabb& box, double limit, double& enter) const {
        double tn = -1e300, tf = 1e300;
        for (int k = 0; k < 3; ++k) {
            if (parallel[k]) {
                if (box.lo[k] > loFloor[k] || box.hi[k] < hiCeil[k]) return false;
                continue;
            }
            const double lo = double(box.lo[k]) - loFrom[k];
            const double hi = double(box.hi[k]) - hiFrom[k];
            const double a = (ascending[k] ? lo : hi) * inv[k];
            const double b = (ascending[k] ? hi : lo) * inv[k];
            tn = a > tn ? a : tn;
            tf = b < tf ? b : tf;
        }
        enter = tn;
        return tn <= tf && tf >= 0.0 && tn <= limit;
    }
};

class AabbTree {
public:
    struct Node {
        Aabb box;
        std::int32_t parent = -1;
        std::int32_t left = -1;   // both children are -1 for a leaf
        std::int32_t right = -1;
        std::int32_t item = -1;   // the owner's item for a leaf, -1 for an internal node
        std::int32_t height = 0;  // 0 for a leaf, else 1 + the taller child's
        std::uint32_t mask = 0;
    };
    struct BuildLeaf {
        std::int32_t item;
        Aabb box;
        std::uint32_t mask;
    };

    // ---- changes ----
    // Replaces the whole tree by one built top-down from `leaves` (reordered in place).
    void Build(std::vector<BuildLeaf>& leaves);
    // Adds a leaf and returns its node index (stable until the leaf is removed).
    std::int32_t Insert(std::int32_t item, const Aabb& box, std::uint32_t mask);
    // Removes a leaf given by node index.
    void Remove(std::int32_t leaf);
    // Changes a leaf's mask and the masks above it.
    void SetMask(std::int32_t leaf, std::uint32_t mask);
    // Empties the tree.
    void Clear();

    // ---- reading ----
    const Aabb& Box(std::int32_t leaf) const { return nodes_[leaf].box; }
    std::int32_t LeafCount() const { return leafCount_; }
    std::int32_t Root() const { return root_; }
    const Node& NodeAt(std::int32_t index) const { return nodes_[index]; }
    // Calls f(item, leafNodeIndex) for every leaf.
    template <class F>
    void ForEachLeaf(F&& f) const {
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i].item >= 0) f(nodes_[i].item, std::int32_t(i));
    }
    // Longest root-to-leaf path, in nodes (0 for an empty tree).
    int Height() const;
    // Checks links, boxes and masks; returns a description of the first fault, or "".
    std::string Validate() const;

    // ---- queries ----
    // Visits, through visit(item, limit), every leaf with a matching mask whose grown box the
    // line enters at some t <= limit; `visit` may lower `limit`, which prunes the rest.
    template <class Visit>
    void Cast(const TreeCast& cast, double& limit, Visit&& visit) const;

private:
    std::int32_t Allocate();
    void Free(std::int32_t index);
    // Recomputes one internal node's box, mask and height from its children.
    void Fit(std::int32_t index);
    // Recomputes from `index` up to the root, rotating where one child is two or more levels
    // taller than the other, so that the tree stays O(log n) deep.
    void Refit(std::int32_t index);
    // Rotates the taller grandchild above `index` when unbalanced; returns the subtree's root.
    std::int32_t Balance(std::int32_t index);
    std::int32_t BuildRange(BuildLeaf* leaves, std::int32_t count, std::int32_t parent);

    std::vector<Node> nodes_;
    std::vector<std::int32_t> free_;
    std::int32_t root_ = -1;
    std::int32_t leafCount_ = 0;
    mutable std::vector<std::pair<std::int32_t, double>> stack_;
};

template <class Visit>
void AabbTree::Cast(const TreeCast& cast, double& limit, Visit&& visit) const {
    if (root_ < 0) return;
    double t;
    const Node& root = nodes_[root_];
    if (!(root.mask & cast.mask) || !cast.Enter(root.box, limit, t)) return;
    auto& stack = stack_;
    stack.clear();
    stack.emplace_back(root_, t);
    while (!stack.empty()) {
        auto [index, enter] = stack.back();
        stack.pop_back();
        if (enter > limit) continue;  // the limit dropped after this node was pushed
        const Node& node = nodes_[index];
        if (node.item >= 0) {
            visit(node.item, limit);
            continue;
        }
        const Node& l = nodes_[node.left];
        const Node& r = nodes_[node.right];
        double tl = 0, tr = 0;
        bool hitL = (l.mask & cast.mask) && cast.Enter(l.box, limit, tl);
        bool hitR = (r.mask & cast.mask) && cast.Enter(r.box, limit, tr);
        if (hitL && hitR) {
            // Push the farther child first so that the nearer one is visited first.
            if (tl <= tr) {
                stack.emplace_back(node.right, tr);
                stack.emplace_back(node.left, tl);
            } else {
                stack.emplace_back(node.left, tl);
                stack.emplace_back(node.right, tr);
            }
        } else if (hitL) {
            stack.emplace_back(node.left, tl);
        } else if (hitR) {
            stack.emplace_back(node.right, tr);
        }
    }
}

}  // namespace engine
