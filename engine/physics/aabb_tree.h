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
// later than the current limit, nearest entry first, and prunes every subtree that the line
// enters only beyond the limit. The visitor lowers the limit as it finds hits, so a cast stops
// as soon as nothing left can be nearer than its best hit. A cast goes down two levels per
// step: every internal node keeps a copy of the (up to) four nodes two levels below it, side
// by side, and tests them together. A line along a world axis (most casts: blocks slide along
// their axes) sweeps a box, so its tests are plain float comparisons with the swept box; any
// other line takes the slab test in double.
//
// Owns its nodes; depends on nothing but the standard library (and SSE2 where the target has
// it). Not thread-safe (Cast reuses a scratch stack).
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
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

namespace tree_detail {
// The float next to f towards -infinity or +infinity (f is not NaN), as std::nextafter gives
// it, without a library call: one step of the bit pattern.
inline float StepFloat(float f, bool up) {
    if (f == 0.0f) return up ? std::numeric_limits<float>::denorm_min() : -std::numeric_limits<float>::denorm_min();
    std::uint32_t bits;
    __builtin_memcpy(&bits, &f, sizeof bits);
    bits = (f > 0.0f) == up ? bits + 1 : bits - 1;  // away from zero or towards it
    __builtin_memcpy(&f, &bits, sizeof f);
    return f;
}
}  // namespace tree_detail

// The largest float at most x, and the smallest float at least x: a float side compared with
// these gives the same answer as compared with x itself.
inline float FloatAtMost(double x) {
    const float f = float(x);
    return double(f) > x ? tree_detail::StepFloat(f, false) : f;
}
inline float FloatAtLeast(double x) {
    const float f = float(x);
    return double(f) < x ? tree_detail::StepFloat(f, true) : f;
}

// A cast line for AabbTree::Cast: origin + t * direction, with every box grown by `grow`.
//
// Along each axis the tree reads a box's two sides as s[0] = lo and s[1] = -hi (the high side
// negated), so that both are read the same way: coordinate x is on the inner side of lo when
// lo <= x, and of hi when -hi <= -x. The grown box's side j is then crossed at t = (s[j] - from[j]) * |inv| with
// from[0] = origin + grow and from[1] = -(origin - grow): the line enters through the near side
// (`nearSide`: 0, lo, when t grows with the coordinate) and leaves through the other, whose t
// comes out negated. Along an axis the line runs parallel to, |inv| is +infinity: t is then
// -infinity (within that side) or +infinity (outside), and a side the line runs on gives NaN,
// which the tests ignore (on a side counts as within).
//
// A line along a world axis (`axis` 0..2: direction +1 or -1 there, 0 elsewhere) sweeps a box:
// [origin - grow, origin + grow] stretched by the limit along that axis. Its tests are then
// plain side comparisons, made in float against FloatAtMost of the same numbers.
struct TreeCast {
    std::uint32_t mask = 0xFFFFFFFFu;
    double invAbs[3] = {0, 0, 0};
    double from[2][3] = {{0, 0, 0}, {0, 0, 0}};
    int nearSide[3] = {0, 0, 0};
    int axis = -1;

    TreeCast() = default;
    TreeCast(const double origin[3], const double direction[3], const double grow[3], std::uint32_t mask) : mask(mask) {
        int unit = 0, zero = 0;
        for (int k = 0; k < 3; ++k) {
            const double d = direction[k];
            const bool parallel = std::fabs(d) < 1e-300;
            // (A unit component's inverse is itself: no division to wait for.)
            invAbs[k] = parallel ? INFINITY : d == 1.0 || d == -1.0 ? 1.0 : std::fabs(1.0 / d);
            nearSide[k] = d >= 0.0 || parallel ? 0 : 1;
            from[0][k] = origin[k] + grow[k];
            from[1][k] = -(origin[k] - grow[k]);
            if (d == 1.0 || d == -1.0) unit += 1, axis = k;
            zero += d == 0.0 ? 1 : 0;
        }
        if (unit != 1 || zero != 2) axis = -1;
    }

    // True when the line enters `box` (grown) at some t <= limit and leaves it at t >= 0;
    // `enter` receives the entry t (may be negative). The boxes carry room for rounding, so
    // the order of the sums here need not match the exact tests.
    bool Enter(const Aabb& box, double limit, double& enter) const {
        double tn = -1e300, tfn = -1e300;  // entry, and exit negated
        for (int k = 0; k < 3; ++k) {
            const double s[2] = {double(box.lo[k]), -double(box.hi[k])};
            const int n = nearSide[k];
            const double a = (s[n] - from[n][k]) * invAbs[k];
            const double b = (s[1 - n] - from[1 - n][k]) * invAbs[k];
            tn = a > tn ? a : tn;
            tfn = b > tfn ? b : tfn;
        }
        enter = tn;
        return tn <= -tfn && tfn <= 0.0 && tn <= limit;
    }
};

namespace tree_detail {
// Two doubles side by side (one register where the target has one), for testing two slots of
// a node at once in the slab test; four floats (and four answers) for the swept-box test.
typedef double Pair __attribute__((vector_size(16)));
typedef float FloatPair __attribute__((vector_size(8)));
typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));
inline Pair Splat(double x) { return Pair{x, x}; }
inline Pair Widen(const float* two) {
#if defined(__SSE2__)
    return Pair(_mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(two)))));
#else
    FloatPair f;
    __builtin_memcpy(&f, two, sizeof f);
    return __builtin_convertvector(f, Pair);
#endif
}
inline Float4 Load4(const float* four) {
    Float4 f;
    __builtin_memcpy(&f, four, sizeof f);
    return f;
}
inline Int4 LoadInt4(const void* four) {
    Int4 v;
    __builtin_memcpy(&v, four, sizeof v);
    return v;
}
// Bit i set where a[i] <= b[i].
inline unsigned AtMostBits(Pair a, Pair b) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_pd(_mm_cmple_pd(__m128d(a), __m128d(b))));
#else
    const auto lanes = a <= b;
    return unsigned(lanes[0] & 1) | unsigned(lanes[1] & 2);
#endif
}
// Bit i set where lane i is true (all ones).
inline unsigned LaneBits(Int4 lanes) {
#if defined(__SSE2__)
    return unsigned(_mm_movemask_ps(_mm_castsi128_ps(__m128i(lanes))));
#else
    return unsigned(lanes[0] & 1) | unsigned(lanes[1] & 2) | unsigned(lanes[2] & 4) | unsigned(lanes[3] & 8);
#endif
}
}  // namespace tree_detail

class AabbTree {
public:
    struct Node {
        // What a cast reads two levels down, refreshed with the node's own box. An internal
        // node has four slots: each child's two children, or the child itself when it is a
        // leaf (its second slot then unused). A slot keeps its box's sides as TreeCast reads
        // them, side by side as [lo, -hi][axis][slot], its mask, its node and its item (-1 for
        // an internal node); an unused slot has mask 0 and sides that no line meets. A cast
        // step reads this node only and goes down two levels.
        alignas(16) float slotSides[2][3][4] = {};
        std::uint32_t slotMask[4] = {0, 0, 0, 0};
        std::int32_t slotNode[4] = {-1, -1, -1, -1};
        std::int32_t slotItem[4] = {-1, -1, -1, -1};
        Aabb box;
        std::int32_t parent = -1;
        std::int32_t left = -1;  // both children are -1 for a leaf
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
    // A slot left for later by a cast, with where the line enters its box (as the slot test
    // that found it measures it).
    struct Pending {
        std::int32_t node;
        std::int32_t item;
        double enter;
    };
    class SlabTest;
    class SweptBoxTest;
    template <class Test, class Visit>
    void Walk(Test& test, std::uint32_t mask, double& limit, Visit& visit) const;

    std::int32_t Allocate();
    void Free(std::int32_t index);
    // The nodes in an internal node's four slots (-1 for an unused one).
    void SlotNodes(std::int32_t index, std::int32_t out[4]) const;
    // Recomputes one internal node's box, mask, height and slots from the nodes below it.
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

// A node's four slots against any line: TreeCast::Enter for each, two lanes at a time.
class AabbTree::SlabTest {
public:
    explicit SlabTest(const TreeCast& cast) {
        using namespace tree_detail;
        for (int k = 0; k < 3; ++k) {
            const int near = cast.nearSide[k];
            nearAt_[k] = 12 * near + 4 * k;
            farAt_[k] = 12 * (1 - near) + 4 * k;
            inv_[k] = Splat(cast.invAbs[k]);
            fromNear_[k] = Splat(cast.from[near][k]);
            fromFar_[k] = Splat(cast.from[1 - near][k]);
        }
    }
    // Bit s set when slot s matches `mask` and the line enters it no later than `limit`.
    unsigned Slots(const Node& n, tree_detail::Int4 mask, double limit) {
        using namespace tree_detail;
        const float* sides = &n.slotSides[0][0][0];
        const Pair most = Splat(limit);
        auto pair = [&](int h) {                           // slots h and h + 1
            Pair tn = Splat(-1e300), tfn = Splat(-1e300);  // entry, and exit negated
            auto axis = [&](int k) {
                const Pair a = (Widen(sides + nearAt_[k] + h) - fromNear_[k]) * inv_[k];
                const Pair b = (Widen(sides + farAt_[k] + h) - fromFar_[k]) * inv_[k];
                tn = a > tn ? a : tn;  // (a NaN leaves the lane as it is)
                tfn = b > tfn ? b : tfn;
            };
            axis(0);
            axis(1);
            axis(2);
            enter_[h >> 1] = tn;
            return (AtMostBits(tn, -tfn) & AtMostBits(tfn, Splat(0.0)) & AtMostBits(tn, most)) << h;
        };
        return (pair(0) | pair(2)) & LaneBits((LoadInt4(n.slotMask) & mask) != 0);
    }
    // The entry t of a slot that the last Slots call let through.
    double Entry(const Node&, int slot) const { return enter_[slot >> 1][slot & 1]; }
    bool Within(double enter, double limit) const { return enter <= limit; }
    void Limit(double) {}
    static constexpr bool kThreeByBranches = true;  // (see Walk)

private:
    int nearAt_[3], farAt_[3];  // where each axis's near and far sides are in a node's slotSides
    tree_detail::Pair inv_[3], fromNear_[3], fromFar_[3];
    tree_detail::Pair enter_[2];
};

// A node's four slots against a line along a world axis: does the slot's box meet the swept
// box? Six float side comparisons of four lanes. A slot's entry is its near side along the
// axis (an order, not a t).
class AabbTree::SweptBoxTest {
public:
    explicit SweptBoxTest(const TreeCast& cast)
        : from_(cast.from[cast.nearSide[cast.axis]][cast.axis]),
          reachAt_(3 * cast.nearSide[cast.axis] + cast.axis),
          entryAt_(4 * reachAt_) {
        for (int s = 0; s < 2; ++s)
            for (int k = 0; k < 3; ++k) max_[3 * s + k] = tree_detail::Float4{} + FloatAtMost(cast.from[s][k]);
    }
    unsigned Slots(const Node& n, tree_detail::Int4 mask, double) const {
        using namespace tree_detail;
        const float* sides = &n.slotSides[0][0][0];
        const Int4 lo = (Load4(sides) <= max_[0]) & (Load4(sides + 4) <= max_[1]) & (Load4(sides + 8) <= max_[2]);
        const Int4 hi = (Load4(sides + 12) <= max_[3]) & (Load4(sides + 16) <= max_[4]) & (Load4(sides + 20) <= max_[5]);
        return LaneBits(lo & hi & ((LoadInt4(n.slotMask) & mask) != 0));
    }
    double Entry(const Node& n, int slot) const { return (&n.slotSides[0][0][0])[entryAt_ + slot]; }
    bool Within(double enter, double) const { return float(enter) <= reach_; }
    static constexpr bool kThreeByBranches = false;  // (see Walk)
    // The swept box's near side along the axis moves with the limit.
    void Limit(double limit) {
        if (limit == limit_) return;
        limit_ = limit;
        reach_ = FloatAtMost(from_ + limit);
        max_[reachAt_] = tree_detail::Float4{} + reach_;
    }

private:
    double from_;            // the swept box's near side along the axis (TreeCast::from) at limit 0
    int reachAt_, entryAt_;  // where that side is in max_, and in a node's slotSides
    double limit_ = NAN;     // (set by the first Limit)
    float reach_ = 0;
    tree_detail::Float4 max_[6];  // the most a slot's side may be, [lo, -hi][axis] as TreeCast reads sides
};

template <class Visit>
void AabbTree::Cast(const TreeCast& cast, double& limit, Visit&& visit) const {
    if (root_ < 0) return;
    const Node& root = nodes_[root_];
    if (!(root.mask & cast.mask)) return;
    if (root.item >= 0) {
        double t;
        if (cast.Enter(root.box, limit, t)) visit(root.item, limit);
        return;
    }
    // (An internal root's own box is not tested: its slots are, at the first step.)
    if (cast.axis >= 0) {
        SweptBoxTest test(cast);
        test.Limit(limit);
        Walk(test, cast.mask, limit, visit);
    } else {
        SlabTest test(cast);
        Walk(test, cast.mask, limit, visit);
    }
}

template <class Test, class Visit>
void AabbTree::Walk(Test& test, std::uint32_t mask, double& limit, Visit& visit) const {
    // A step goes on into the nearest slot that the line enters and leaves the others here: at
    // most three per step, and a step goes down two levels.
    const std::size_t most = 3 * (std::size_t(nodes_[root_].height) / 2 + 1);
    if (stack_.size() < most) stack_.resize(most);
    Pending* const stack = stack_.data();
    std::size_t pending = 0;
    const tree_detail::Int4 masks = tree_detail::Int4{} + std::int32_t(mask);
    std::int32_t index = root_;
    for (;;) {
        const Node& n = nodes_[index];
        std::int32_t next = -1, item = -1;  // the slot to go to (-1: take one from the stack)
        // The nearest slot that the line enters is next (the earlier slot on a tie), and the
        // others wait, the nearer of them on top. The choice is made by branches, not by
        // arithmetic on the test's answer, so that where the walk goes next is known before the
        // tests are done whenever the branches are foreseen (as they are when a cast repeats).
        auto go = [&](int s) { next = n.slotNode[s], item = n.slotItem[s]; };
        auto wait = [&](int s, double enter) { stack[pending++] = {n.slotNode[s], n.slotItem[s], enter}; };
        auto two = [&](int a, int b) {
            const double ea = test.Entry(n, a), eb = test.Entry(n, b);
            if (eb < ea) {
                wait(a, ea);
                go(b);
            } else {
                wait(b, eb);
                go(a);
            }
        };
        auto three = [&](int a, int b, int c) {
            const double ea = test.Entry(n, a), eb = test.Entry(n, b), ec = test.Entry(n, c);
            if (eb < ea) {  // b before a
                if (ec < eb) wait(a, ea), wait(b, eb), go(c);
                else if (ec < ea) wait(a, ea), wait(c, ec), go(b);
                else wait(c, ec), wait(a, ea), go(b);
            } else {  // a before b
                if (ec < ea) wait(b, eb), wait(a, ea), go(c);
                else if (ec < eb) wait(b, eb), wait(c, ec), go(a);
                else wait(c, ec), wait(b, eb), go(a);
            }
        };
        switch (const unsigned in = test.Slots(n, masks, limit)) {
            case 0: break;
            case 1: go(0); break;
            case 2: go(1); break;
            case 4: go(2); break;
            case 8: go(3); break;
            case 3: two(0, 1); break;
            case 5: two(0, 2); break;
            case 6: two(1, 2); break;
            case 9: two(0, 3); break;
            case 10: two(1, 3); break;
            case 12: two(2, 3); break;
            case 7:
            case 11:
            case 13:
            case 14:
                // Three by branches too where that pays (the slab test, whose lines often
                // enter three slots); elsewhere the shorter loop below serves as well.
                if constexpr (Test::kThreeByBranches) {
                    if (in == 7) three(0, 1, 2);
                    else if (in == 11) three(0, 1, 3);
                    else if (in == 13) three(0, 2, 3);
                    else three(1, 2, 3);
                    break;
                }
                [[fallthrough]];
            default: {  // three or four
                int order[4], count = 0;
                double enter[4];
                for (unsigned rest = in; rest; rest &= rest - 1) {
                    const int s = __builtin_ctz(rest);
                    const double e = test.Entry(n, s);
                    int at = count++;
                    for (; at > 0 && enter[at - 1] > e; --at) order[at] = order[at - 1], enter[at] = enter[at - 1];
                    order[at] = s, enter[at] = e;
                }
                for (int i = count - 1; i > 0; --i) wait(order[i], enter[i]);
                go(order[0]);
            }
        }
        for (;;) {
            if (next >= 0) {
                if (item < 0) break;  // an internal node: test its slots
                visit(item, limit);
                test.Limit(limit);
            }
            if (pending == 0) return;
            const Pending& p = stack[--pending];
            next = test.Within(p.enter, limit) ? p.node : -1;  // skipped when the limit dropped below it
            item = p.item;
        }
        index = next;
    }
}

}  // namespace engine
