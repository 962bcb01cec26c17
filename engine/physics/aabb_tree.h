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

#include <cmath>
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
    std::uint32_t mask = 0xFFFFFFFFu;
    // Worked out once for the node tests. Along each axis the line meets a grown box's near
    // side first (its lo when t grows with the coordinate, else its hi: `nearSide` 0 or 1) and
    // leaves by the far side; a side at coordinate c is crossed at t = (c - from) * inv, where
    // `from` is origin + grow for a lo side and origin - grow for a hi side. Along an axis the
    // line runs parallel to, inv is +infinity: t is then -infinity or +infinity by the side's
    // sign, which is exactly the test "outside the slab or not", and a side the line runs
    // on gives NaN, which the tests below ignore (on a side counts as within the slab).
    double inv[3] = {0, 0, 0};
    double nearFrom[3] = {0, 0, 0}, farFrom[3] = {0, 0, 0};
    int nearSide[3] = {0, 0, 0};

    TreeCast() = default;
    TreeCast(const double origin[3], const double direction[3], const double grow[3], std::uint32_t mask) : mask(mask) {
        for (int k = 0; k < 3; ++k) {
            const double d = direction[k];
            const bool parallel = std::fabs(d) < 1e-300;
            // (A unit component's inverse is itself: no division to wait for.)
            inv[k] = parallel ? INFINITY : d == 1.0 || d == -1.0 ? d : 1.0 / d;
            nearSide[k] = inv[k] >= 0.0 ? 0 : 1;
            const double loFrom = origin[k] + grow[k], hiFrom = origin[k] - grow[k];
            nearFrom[k] = nearSide[k] == 0 ? loFrom : hiFrom;
            farFrom[k] = nearSide[k] == 0 ? hiFrom : loFrom;
        }
    }

    // Entry t of the line into one slab, from the slab's near and far sides, folded into the
    // running [tn, tf]; NaN (a parallel line on the side) leaves them as they are.
    void Slab(float near, float far, int k, double& tn, double& tf) const {
        const double a = (double(near) - nearFrom[k]) * inv[k];
        const double b = (double(far) - farFrom[k]) * inv[k];
        tn = a > tn ? a : tn;
        tf = b < tf ? b : tf;
    }
    // True when the line enters `box` (grown) at some t <= limit and leaves it at t >= 0;
    // `enter` receives the entry t (may be negative). The boxes carry room for rounding, so
    // the order of the sums here need not match the exact tests.
    bool Enter(const Aabb& box, double limit, double& enter) const {
        double tn = -1e300, tf = 1e300;
        for (int k = 0; k < 3; ++k) {
            const float* side[2] = {box.lo, box.hi};
            Slab(side[nearSide[k]][k], side[1 - nearSide[k]][k], k, tn, tf);
        }
        enter = tn;
        return tn <= tf && tf >= 0.0 && tn <= limit;
    }
};

namespace tree_detail {
// Two doubles side by side (one register where the target has one), for testing both children
// of a node in one pass.
typedef double Pair __attribute__((vector_size(16)));
typedef float FloatPair __attribute__((vector_size(8)));
inline Pair Splat(double x) { return Pair{x, x}; }
inline Pair Widen(const float* two) {
    FloatPair f;
    __builtin_memcpy(&f, two, sizeof f);
    return __builtin_convertvector(f, Pair);
}
// TreeCast::Slab in each lane: the same sums, and a NaN leaves the lane's interval as it is.
inline void Fold(Pair near, Pair far, Pair nearFrom, Pair farFrom, Pair inv, Pair& tn, Pair& tf) {
    const Pair a = (near - nearFrom) * inv;
    const Pair b = (far - farFrom) * inv;
    tn = a > tn ? a : tn;
    tf = b < tf ? b : tf;
}
}  // namespace tree_detail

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
        // An internal node's copy of what a cast reads of its two children, refreshed with the
        // node's own box: their boxes side by side as [lo, hi][axis][left, right], their masks
        // and their items (-1 for an internal child). A cast step reads this node only.
        float kidBounds[2][3][2] = {};
        std::uint32_t kidMask[2] = {0, 0};
        std::int32_t kidItem[2] = {-1, -1};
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
    // A child left for later by a cast, with the t at which the line enters its box.
    struct Pending {
        std::int32_t node;
        std::int32_t item;
        double enter;
    };

    std::int32_t Allocate();
    void Free(std::int32_t index);
    // Recomputes one internal node's box, mask, height and copy of its children from them.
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
    mutable std::vector<Pending> stack_;
};

template <class Visit>
void AabbTree::Cast(const TreeCast& cast, double& limit, Visit&& visit) const {
    using namespace tree_detail;
    if (root_ < 0) return;
    double t;
    const Node& root = nodes_[root_];
    if (!(root.mask & cast.mask) || !cast.Enter(root.box, limit, t)) return;
    if (root.item >= 0) {
        visit(root.item, limit);
        return;
    }
    // The walk goes on into the nearer child that the line enters and leaves the other here:
    // one per level of the path below the root at most, so the root's height bounds the stack.
    if (stack_.size() <= std::size_t(root.height)) stack_.resize(std::size_t(root.height) + 1);
    Pending* const stack = stack_.data();
    std::size_t pending = 0;
    // The cast's numbers in locals, each twice: both children are tested side by side, one
    // in each lane.
    const std::uint32_t mask = cast.mask;
    const int n0 = cast.nearSide[0], n1 = cast.nearSide[1], n2 = cast.nearSide[2];
    const Pair i0 = Splat(cast.inv[0]), i1 = Splat(cast.inv[1]), i2 = Splat(cast.inv[2]);
    const Pair nf0 = Splat(cast.nearFrom[0]), nf1 = Splat(cast.nearFrom[1]), nf2 = Splat(cast.nearFrom[2]);
    const Pair ff0 = Splat(cast.farFrom[0]), ff1 = Splat(cast.farFrom[1]), ff2 = Splat(cast.farFrom[2]);
    std::int32_t index = root_;
    for (;;) {
        const Node& n = nodes_[index];
        // The slab test of TreeCast::Enter, per axis, for both children at once.
        Pair tn = Splat(-1e300), tf = Splat(1e300);
        Fold(Widen(n.kidBounds[n0][0]), Widen(n.kidBounds[1 - n0][0]), nf0, ff0, i0, tn, tf);
        Fold(Widen(n.kidBounds[n1][1]), Widen(n.kidBounds[1 - n1][1]), nf1, ff1, i1, tn, tf);
        Fold(Widen(n.kidBounds[n2][2]), Widen(n.kidBounds[1 - n2][2]), nf2, ff2, i2, tn, tf);
        const auto lanes = (tn <= tf) & (tf >= Splat(0.0)) & (tn <= Splat(limit));
        const bool in[2] = {lanes[0] != 0 && (n.kidMask[0] & mask) != 0, lanes[1] != 0 && (n.kidMask[1] & mask) != 0};
        std::int32_t next = -1, item = -1;  // the child to go to (-1: take one from the stack)
        if (in[0] || in[1]) {
            // The nearer by entry (the left one on a tie); the other waits when entered too.
            const int c = in[0] && (!in[1] || tn[0] <= tn[1]) ? 0 : 1;
            if (in[1 - c]) stack[pending++] = {c ? n.left : n.right, n.kidItem[1 - c], tn[1 - c]};
            next = c ? n.right : n.left;
            item = n.kidItem[c];
        }
        for (;;) {
            if (next >= 0) {
                if (item < 0) break;  // an internal node: test its children
                visit(item, limit);
            }
            if (pending == 0) return;
            const Pending& p = stack[--pending];
            next = p.enter > limit ? -1 : p.node;  // skipped when the limit dropped below it
            item = p.item;
        }
        index = next;
    }
}

}  // namespace engine
