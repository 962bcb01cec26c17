// engine/physics/aabb_tree.cpp — the broadphase tree (see aabb_tree.h).
#include "engine/physics/aabb_tree.h"

#include <algorithm>
#include <cmath>
#include <sstream>

namespace engine {

// ---- Aabb ------------------------------------------------------------------------------------

bool Aabb::Contains(const Aabb& in) const {
    // Shared faces count as contained, so a box contains itself.
    for (int k = 0; k < 3; ++k)
        if (in.lo[k] < lo[k] || in.hi[k] > hi[k]) return false;
    return true;
}

// The smallest box enclosing both inputs, including any empty space between them.
Aabb Aabb::Union(const Aabb& a, const Aabb& b) {
    Aabb u;
    for (int k = 0; k < 3; ++k) {
        u.lo[k] = std::min(a.lo[k], b.lo[k]);
        u.hi[k] = std::max(a.hi[k], b.hi[k]);
    }
    return u;
}

// Half the surface area, which is enough because costs are only compared with one another. A 1 x 2
// x 3 box gives 2 + 6 + 3 = 11.
float Aabb::HalfArea() const {
    float dx = hi[0] - lo[0], dy = hi[1] - lo[1], dz = hi[2] - lo[2];
    return dx * dy + dy * dz + dz * dx;
}

// ---- AabbTree: storage -----------------------------------------------------------------------

std::int32_t AabbTree::Allocate() {
    // Freed slots are reused first, latest one first, and reset so that no old links or masks
    // survive.
    if (!free_.empty()) {
        std::int32_t i = free_.back();
        free_.pop_back();
        nodes_[i] = Node{};
        return i;
    }
    // Growing the vector can move its storage, so a Node reference must not be held across
    // Allocate. Indices stay valid, which is why the links are indices.
    nodes_.emplace_back();
    return std::int32_t(nodes_.size() - 1);
}

// Resets the slot and offers it for reuse. It does not unlink the node, so the caller must first
// detach it from its parent and children.
void AabbTree::Free(std::int32_t i) {
    nodes_[i] = Node{};
    free_.push_back(i);
}

void AabbTree::Clear() {
    nodes_.clear();
    free_.clear();
    root_ = -1;
    leafCount_ = 0;
}

// Lists the nodes two levels below internal node i, two slots per child. A leaf child has nothing
// below it, so it fills its first slot itself and leaves -1 in the second: a left leaf 5 and a
// right node with children 7 and 8 give {5, -1, 7, 8}.
void AabbTree::SlotNodes(std::int32_t i, std::int32_t out[4]) const {
    for (int c = 0; c < 2; ++c) {
        const std::int32_t kid = c ? nodes_[i].right : nodes_[i].left;
        const Node& k = nodes_[kid];
        out[2 * c] = k.item >= 0 ? kid : k.left;
        out[2 * c + 1] = k.item >= 0 ? -1 : k.right;
    }
}

// Rebuilds what an internal node derives from below: box, mask, height and the copies of its slot
// nodes. The children must be up to date first, since their values are read as they stand.
void AabbTree::Fit(std::int32_t i) {
    Node& n = nodes_[i];
    const Node& l = nodes_[n.left];
    const Node& r = nodes_[n.right];
    n.box = Aabb::Union(l.box, r.box);
    n.mask = l.mask | r.mask;
    n.height = 1 + std::max(l.height, r.height);
    std::int32_t slots[4];
    SlotNodes(i, slots);
    for (int s = 0; s < 4; ++s) {
        if (slots[s] < 0) {
            // With highs stored negated, this describes a box from +infinity to -infinity, which
            // overlaps no finite box. The zero mask likewise shares no bits with any other mask.
            for (int k = 0; k < 3; ++k) n.slotSides[0][k][s] = n.slotSides[1][k][s] = INFINITY;
            n.slotMask[s] = 0;
            n.slotNode[s] = n.slotItem[s] = -1;
            continue;
        }
        const Node& slot = nodes_[slots[s]];
        for (int k = 0; k < 3; ++k) {
            n.slotSides[0][k][s] = slot.box.lo[k];
            // Negating the high side lets both sides be tested with the same comparison: lo <=
            // q.hi and -hi <= -q.lo together mean overlap on an axis.
            n.slotSides[1][k][s] = -slot.box.hi[k];
        }
        n.slotMask[s] = slot.mask;
        n.slotNode[s] = slots[s];
        n.slotItem[s] = slot.item;
    }
}

// Walks up to the root without stopping early. Boxes, masks and heights depend on everything
// below, and the slot copies reach two levels down, so the ancestors of a change need refitting.
void AabbTree::Refit(std::int32_t i) {
    while (i >= 0) {
        // Balance may put another node in this place, so the walk continues from the index it
        // returns.
        i = Balance(i);
        Fit(i);
        i = nodes_[i].parent;
    }
}

// Rotates the taller child above a when the heights of a's children differ by more than one, and
// returns the node now on top. With b at height 1 and c at height 3, whose children are 2 and 1, a
// ends at height 2 and c at 3, where a stood at 4.
std::int32_t AabbTree::Balance(std::int32_t a) {
    if (nodes_[a].item >= 0 || nodes_[a].height < 2) return a;
    const std::int32_t b = nodes_[a].left;
    const std::int32_t c = nodes_[a].right;
    const std::int32_t lean = nodes_[c].height - nodes_[b].height;
    if (lean >= -1 && lean <= 1) return a;

    // `up` is the taller child; it takes a's place, a keeps the shorter child and the shorter
    // of up's children, and up keeps its taller child.
    const bool rightTaller = lean > 1;
    const std::int32_t up = rightTaller ? c : b;
    const std::int32_t f = nodes_[up].left;
    const std::int32_t g = nodes_[up].right;
    const std::int32_t keep = nodes_[f].height > nodes_[g].height ? f : g;  // stays under up
    const std::int32_t move = keep == f ? g : f;                            // goes under a

    // The parent link, or root_ when there is none, must be redirected to up before a's own parent
    // is overwritten.
    const std::int32_t parent = nodes_[a].parent;
    nodes_[up].parent = parent;
    if (parent < 0) root_ = up;
    else if (nodes_[parent].left == a) nodes_[parent].left = up;
    else nodes_[parent].right = up;

    nodes_[up].left = a;
    nodes_[up].right = keep;
    nodes_[a].parent = up;
    if (rightTaller) nodes_[a].right = move;
    else nodes_[a].left = move;
    nodes_[move].parent = a;
    // a is now below up, so it has to be fitted first for up to read current values.
    Fit(a);
    Fit(up);
    return up;
}

// ---- AabbTree: bulk build --------------------------------------------------------------------

void AabbTree::Build(std::vector<BuildLeaf>& leaves) {
    // Any earlier content is dropped, so old leaf indices become invalid. The caller's vector is
    // also reordered in place as ranges are split.
    Clear();
    if (leaves.empty()) return;
    // A binary tree with n leaves has n - 1 internal nodes, so 5 leaves need 9 nodes and this
    // reserve covers the whole build.
    nodes_.reserve(2 * leaves.size());
    leafCount_ = std::int32_t(leaves.size());
    root_ = BuildRange(leaves.data(), std::int32_t(leaves.size()), -1);
}

// Builds a subtree over count consecutive leaves and returns its index. The node is allocated
// before its children so that they can be given their parent, and it is fitted after both are
// complete.
std::int32_t AabbTree::BuildRange(BuildLeaf* leaves, std::int32_t count, std::int32_t parent) {
    const std::int32_t index = Allocate();
    nodes_[index].parent = parent;
    if (count == 1) {
        nodes_[index].box = leaves[0].box;
        nodes_[index].item = leaves[0].item;
        nodes_[index].mask = leaves[0].mask;
        return index;
    }

    auto centre = [](const BuildLeaf& l, int k) { return 0.5f * (l.box.lo[k] + l.box.hi[k]); };
    float cmin[3], cmax[3];
    for (int k = 0; k < 3; ++k) cmin[k] = cmax[k] = centre(leaves[0], k);
    for (std::int32_t i = 1; i < count; ++i)
        for (int k = 0; k < 3; ++k) {
            float c = centre(leaves[i], k);
            cmin[k] = std::min(cmin[k], c);
            cmax[k] = std::max(cmax[k], c);
        }
    // Splits along the axis where the box centres spread widest; on a tie the lower axis wins.
    int axis = 0;
    for (int k = 1; k < 3; ++k)
        if (cmax[k] - cmin[k] > cmax[axis] - cmin[axis]) axis = k;
    const float extent = cmax[axis] - cmin[axis];

    // The halfway split stands when there are two leaves or when the centres coincide and no axis
    // can separate them.
    std::int32_t mid = count / 2;
    if (extent > 0.0f && count > 2) {
        // Binned surface-area heuristic along the widest spread of centres.
        constexpr int kMaxBins = 16;
        const int kBins = std::min<int>(kMaxBins, count);
        struct Bin {
            Aabb box;
            std::int32_t n;
        } bins[kMaxBins];
        for (int i = 0; i < kBins; ++i) {
            bins[i].n = 0;
            for (int k = 0; k < 3; ++k) {
                // An inverted box, so the first leaf added replaces both bounds.
                bins[i].box.lo[k] = INFINITY;
                bins[i].box.hi[k] = -INFINITY;
            }
        }
        const float scale = float(kBins) / extent;
        auto binOf = [&](const BuildLeaf& l) {
            // The largest centre maps to kBins itself and is clamped into the last bin. With 16
            // bins over an extent of 8 the scale is 2, so an offset of 3 falls in bin 6 and an
            // offset of 8 gives 16, clamped to 15.
            int b = int((centre(l, axis) - cmin[axis]) * scale);
            return std::clamp(b, 0, kBins - 1);
        };
        for (std::int32_t i = 0; i < count; ++i) {
            Bin& b = bins[binOf(leaves[i])];
            for (int k = 0; k < 3; ++k) {
                b.box.lo[k] = std::min(b.box.lo[k], leaves[i].box.lo[k]);
                b.box.hi[k] = std::max(b.box.hi[k], leaves[i].box.hi[k]);
            }
            ++b.n;
        }
        float rightCost[kMaxBins];
        Aabb acc;
        std::int32_t n = 0;
        // Sweeps from the right so that rightCost[i] holds area times leaf count for bins i to the
        // end, ready for the left sweep to look up.
        for (int i = kBins - 1; i > 0; --i) {
            if (bins[i].n) {
                acc = n == 0 ? bins[i].box : Aabb::Union(acc, bins[i].box);
                n += bins[i].n;
            }
            rightCost[i] = n ? acc.HalfArea() * float(n) : 0.0f;
        }
        float bestCost = INFINITY;
        int bestSplit = -1;  // left side takes bins [0, bestSplit]
        // Resetting n also restarts acc, because the first non-empty bin replaces it instead of
        // being merged.
        n = 0;
        for (int i = 0; i < kBins - 1; ++i) {
            if (bins[i].n) {
                acc = n == 0 ? bins[i].box : Aabb::Union(acc, bins[i].box);
                n += bins[i].n;
            }
            // A split with nothing on one side would not divide the range.
            if (n == 0 || n == count) continue;
            float cost = acc.HalfArea() * float(n) + rightCost[i + 1];
            if (cost < bestCost) {
                bestCost = cost;
                bestSplit = i;
            }
        }
        if (bestSplit >= 0) {
            // Reuses binOf, so the leaves land on the sides that were costed; m marks the start of
            // the right side.
            BuildLeaf* m = std::partition(leaves, leaves + count, [&](const BuildLeaf& l) { return binOf(l) <= bestSplit; });
            mid = std::int32_t(m - leaves);
        }
        if (mid == 0 || mid == count) {
            mid = count / 2;
            std::nth_element(leaves, leaves + mid, leaves + count,
                             [&](const BuildLeaf& a, const BuildLeaf& b) { return centre(a, axis) < centre(b, axis); });
        }
    }
    // Both sides hold at least one leaf, so the ranges shrink until count is 1.
    const std::int32_t left = BuildRange(leaves, mid, index);
    const std::int32_t right = BuildRange(leaves + mid, count - mid, index);
    nodes_[index].left = left;
    nodes_[index].right = right;
    Fit(index);
    return index;
}

// ---- AabbTree: leaf by leaf ------------------------------------------------------------------

std::int32_t AabbTree::Insert(std::int32_t item, const Aabb& box, std::uint32_t mask) {
    // The returned index is what Remove and SetMask take. Rotations change links but do not move
    // nodes, so it stays valid until the leaf is removed or the tree is cleared or rebuilt. item
    // must not be negative, since a negative item marks an internal node.
    const std::int32_t leaf = Allocate();
    nodes_[leaf].box = box;
    nodes_[leaf].item = item;
    nodes_[leaf].mask = mask;
    ++leafCount_;
    if (root_ < 0) {
        root_ = leaf;
        return leaf;
    }

    // Walk down to the sibling that adds the least surface area to the tree: at each node,
    // either pair with the node itself or descend into the child that costs less.
    std::int32_t at = root_;
    while (nodes_[at].item < 0) {
        const Node& n = nodes_[at];
        const float area = n.box.HalfArea();
        const float combined = Aabb::Union(n.box, box).HalfArea();
        const float here = 2.0f * combined;
        // Going further down still enlarges this node, so that growth is charged to either child.
        // If its area is 10 and the union is 12, pairing here costs 24 and descending carries 4. A
        // leaf child with a union of 9 then costs 13; an internal child growing from 6 to 9 costs
        // 7 and is chosen.
        const float inherited = 2.0f * (combined - area);
        auto descendCost = [&](std::int32_t c) {
            const Node& child = nodes_[c];
            float grown = Aabb::Union(box, child.box).HalfArea();
            return (child.item >= 0 ? grown : grown - child.box.HalfArea()) + inherited;
        };
        const float costL = descendCost(n.left);
        const float costR = descendCost(n.right);
        // Stops only when pairing here is strictly cheaper than both children; equal child costs
        // go left.
        if (here < costL && here < costR) break;
        at = costL <= costR ? n.left : n.right;
    }

    const std::int32_t sibling = at;
    const std::int32_t oldParent = nodes_[sibling].parent;
    // Allocated before the reference p is taken, because Allocate may move the nodes.
    const std::int32_t parent = Allocate();
    Node& p = nodes_[parent];
    p.parent = oldParent;
    p.left = sibling;
    p.right = leaf;
    nodes_[sibling].parent = parent;
    nodes_[leaf].parent = parent;
    if (oldParent < 0) {
        root_ = parent;
    } else if (nodes_[oldParent].left == sibling) {
        nodes_[oldParent].left = parent;
    } else {
        nodes_[oldParent].right = parent;
    }
    // Brings the new parent and its ancestors up to date, rotating where needed.
    Refit(parent);
    return leaf;
}

// Takes out a leaf together with its parent, which would be left with one child; the sibling moves
// up into the parent's place. leaf must be the index of a leaf still in the tree.
void AabbTree::Remove(std::int32_t leaf) {
    --leafCount_;
    // A leaf that is the root is the sole node, so the tree becomes empty.
    if (leaf == root_) {
        Free(leaf);
        root_ = -1;
        return;
    }
    const std::int32_t parent = nodes_[leaf].parent;
    const std::int32_t grand = nodes_[parent].parent;
    const std::int32_t sibling = nodes_[parent].left == leaf ? nodes_[parent].right : nodes_[parent].left;
    // When there is no grandparent this stores -1, as the root requires.
    nodes_[sibling].parent = grand;
    if (grand < 0) {
        root_ = sibling;
    } else {
        if (nodes_[grand].left == parent) nodes_[grand].left = sibling;
        else nodes_[grand].right = sibling;
        Refit(grand);
    }
    // By now no link in the tree leads to these two slots, so they can be reused.
    Free(parent);
    Free(leaf);
}

void AabbTree::SetMask(std::int32_t leaf, std::uint32_t mask) {
    nodes_[leaf].mask = mask;
    // Ancestor masks are the OR of those below and must follow the change. For a leaf that is the
    // root the parent is -1 and Refit does nothing.
    Refit(nodes_[leaf].parent);
}

// ---- AabbTree: checks ------------------------------------------------------------------------

int AabbTree::Height() const {
    // Counts levels by walking the links instead of trusting stored heights: an empty tree gives
    // 0, a single leaf 1 and two leaves 2.
    if (root_ < 0) return 0;
    int best = 0;
    std::vector<std::pair<std::int32_t, int>> stack{{root_, 1}};
    while (!stack.empty()) {
        auto [i, h] = stack.back();
        stack.pop_back();
        best = std::max(best, h);
        if (nodes_[i].item < 0) {
            stack.emplace_back(nodes_[i].left, h + 1);
            stack.emplace_back(nodes_[i].right, h + 1);
        }
    }
    return best;
}

// Walks from the root and describes the first inconsistency found; an empty string means that the
// checks passed. It changes nothing in the tree.
std::string AabbTree::Validate() const {
    std::ostringstream err;
    if (root_ < 0) {
        if (leafCount_ != 0) err << "empty tree with leaf count " << leafCount_;
        return err.str();
    }
    if (nodes_[root_].parent != -1) return "root has a parent";
    std::int32_t leaves = 0;
    std::vector<std::int32_t> stack{root_};
    while (!stack.empty()) {
        std::int32_t i = stack.back();
        stack.pop_back();
        const Node& n = nodes_[i];
        if (n.item >= 0) {
            if (n.left != -1 || n.right != -1) return "leaf " + std::to_string(i) + " has children";
            ++leaves;
            continue;
        }
        if (n.left < 0 || n.right < 0) return "internal node " + std::to_string(i) + " lacks a child";
        for (std::int32_t c : {n.left, n.right}) {
            if (nodes_[c].parent != i) return "node " + std::to_string(c) + " has a wrong parent";
            // Tests containment, not equality, so a parent box larger than necessary still passes.
            if (!n.box.Contains(nodes_[c].box)) return "node " + std::to_string(i) + " does not contain its child";
            stack.push_back(c);
        }
        if (n.mask != (nodes_[n.left].mask | nodes_[n.right].mask)) return "node " + std::to_string(i) + " has a stale mask";
        if (n.height != 1 + std::max(nodes_[n.left].height, nodes_[n.right].height))
            return "node " + std::to_string(i) + " has a stale height";
        std::int32_t slots[4];
        // Works out the slots afresh from the links and compares them exactly with what Fit
        // stored, which exposes an ancestor that was not refitted after a change below it.
        SlotNodes(i, slots);
        for (int s = 0; s < 4; ++s) {
            bool same = n.slotNode[s] == slots[s];
            if (slots[s] < 0) {
                same = same && n.slotMask[s] == 0 && n.slotItem[s] == -1;
                for (int a = 0; a < 3; ++a) same = same && n.slotSides[0][a][s] == INFINITY && n.slotSides[1][a][s] == INFINITY;
            } else {
                const Node& slot = nodes_[slots[s]];
                same = same && n.slotMask[s] == slot.mask && n.slotItem[s] == slot.item;
                for (int a = 0; a < 3; ++a)
                    same = same && n.slotSides[0][a][s] == slot.box.lo[a] && n.slotSides[1][a][s] == -slot.box.hi[a];
            }
            if (!same) return "node " + std::to_string(i) + " has a stale copy of the nodes below it";
        }
    }
    // Compared last, once the walk has reached the leaves linked from the root.
    if (leaves != leafCount_) err << "found " << leaves << " leaves, counted " << leafCount_;
    return err.str();
}

}  // namespace engine
