// engine/physics/physics_world.cpp — collider records, the broadphase upkeep and the casts.
#include "engine/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

namespace engine {
namespace {

// ---- layer names -----------------------------------------------------------------------------

struct LayerName {
    int layer;
    std::string_view name;
};
// Searched from the front in both directions. A layer number without an entry here is still valid
// for colliders: CheckLayer tests only the range, LayerToName gives an empty view for it, and no
// name leads to it.
constexpr LayerName kLayerNames[] = {
    {Layers::Default, "Default"},
    {Layers::IgnoreRaycast, "Ignore Raycast"},
    {Layers::Block, "Block"},
};

// ---- helpers ---------------------------------------------------------------------------------

bool Finite(Vector3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

void CheckLayer(int layer, const char* what) {
    if (layer < 0 || layer >= Layers::Count) {
        std::ostringstream s;
        s << what << ": layer " << layer << " is out of range (layers are 0.." << Layers::Count - 1 << ")";
        throw std::invalid_argument(s.str());
    }
}

// The unit direction and the limit of a cast, checked.
void CheckCast(const char* what, Vector3 direction, float maxDistance, double d[3]) {
    // Tested before the length, because a NaN component would pass the zero test below and an
    // infinite one would divide into NaN.
    if (!Finite(direction)) {
        std::ostringstream s;
        s << what << ": direction " << direction << " is not finite";
        throw std::invalid_argument(s.str());
    }
    // Widened before squaring: a component of 1e-30 squares to 1e-60, which a float would round to
    // zero and a double still holds. So only a truly zero direction has length 0.
    double x = direction.x, y = direction.y, z = direction.z;
    const double len2 = x * x + y * y + z * z;
    if (len2 == 1.0) {
        // Already of unit length (an axis, as most casts are): dividing by sqrt(1) changes
        // nothing, so skip the root and the divisions that the walk would wait for.
        d[0] = x, d[1] = y, d[2] = z;
    } else {
        // For example (3, 0, 4) has len2 = 25 and len = 5, giving d = (0.6, 0, 0.8). The sweeps
        // rely on this unit length, since their travel is measured in multiples of d.
        double len = std::sqrt(len2);
        if (len == 0.0) throw std::invalid_argument(std::string(what) + ": direction is zero; a cast needs a direction");
        d[0] = x / len, d[1] = y / len, d[2] = z / len;
    }
    // NaN needs its own test because NaN < 0 is false. Infinity passes and leaves the cast
    // unlimited.
    if (std::isnan(maxDistance) || maxDistance < 0.0f) {
        std::ostringstream s;
        s << what << ": maxDistance " << maxDistance << " must be 0 or more (infinity allowed)";
        throw std::invalid_argument(s.str());
    }
}

// Room left around every box so that float bounds and double rounding never cull a contact.
double BoundsPad(const OrientedBox& b) { return 1e-6 * b.scale; }

Aabb BoundsOf(const OrientedBox& b) {
    double lo[3], hi[3];
    b.WorldBounds(lo, hi);
    // The pad follows the coordinates, not just the box's size: a unit box centred at x = 1000 has
    // scale 1000 and pad 0.001, well above the float spacing of about 0.00006 there.
    const double pad = BoundsPad(b);
    Aabb a;
    for (int k = 0; k < 3; ++k) {
        a.lo[k] = FloatAtMost(lo[k] - pad);
        a.hi[k] = FloatAtLeast(hi[k] + pad);
    }
    return a;
}

// Bounds with room to move: a twentieth of the box's size all round, plus twice the last step
// ahead in the direction it moved, so that a collider sliding along needs few reinsertions.
Aabb Fattened(const Aabb& tight, const Aabb& previous) {
    // The largest side sets the margin for all three axes, so a thin plate gets as much room
    // across its thickness as along its length.
    float size = 0;
    for (int k = 0; k < 3; ++k) size = std::max(size, tight.hi[k] - tight.lo[k]);
    const float margin = 0.05f * size;
    Aabb a;
    for (int k = 0; k < 3; ++k) {
        // Half the change in lo + hi is how far the centre of the bounds moved. A box of size 2
        // that moved +0.3 along x gets margin 0.1 and step 0.3: hi.x goes out by 0.1 + 0.6 = 0.7,
        // lo.x by only 0.1.
        float step = 0.5f * ((tight.lo[k] + tight.hi[k]) - (previous.lo[k] + previous.hi[k]));
        a.lo[k] = tight.lo[k] - margin + std::min(0.0f, 2.0f * step);
        a.hi[k] = tight.hi[k] + margin + std::max(0.0f, 2.0f * step);
    }
    return a;
}

}  // namespace

// ---- LayerMask -------------------------------------------------------------------------------

int LayerMask::NameToLayer(std::string_view name) {
    // The comparison is exact, case included: "block" finds nothing and returns -1.
    for (const LayerName& l : kLayerNames)
        if (l.name == name) return l.layer;
    return -1;
}

std::string_view LayerMask::LayerToName(int layer) {
    for (const LayerName& l : kLayerNames)
        if (l.layer == layer) return l.name;
    return {};
}

// Combines the masks of the named layers. An empty list gives 0 and a repeated name changes
// nothing, while an unknown name throws before its -1 can reach Of.
std::uint32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    std::uint32_t mask = 0;
    for (std::string_view n : names) {
        int layer = NameToLayer(n);
        if (layer < 0) throw std::invalid_argument("LayerMask::GetMask: no layer is named \"" + std::string(n) + "\"");
        mask |= Of(layer);
    }
    return mask;
}

// ---- records ---------------------------------------------------------------------------------

PhysicsWorld::Record& PhysicsWorld::Get(ColliderId id, const char* what) {
    return const_cast<Record&>(static_cast<const PhysicsWorld*>(this)->Get(id, what));
}

// The lookup behind every method that takes an id. `what` names the public method for the message,
// and the text tells an empty id from a stale one.
const PhysicsWorld::Record& PhysicsWorld::Get(ColliderId id, const char* what) const {
    if (!Contains(id)) {
        std::ostringstream s;
        s << what << ": collider id ";
        if (id.valid())
            s << "#" << id.index << " (generation " << id.generation << ") is not in this world (removed already, or from another world)";
        else s << "is empty (no collider)";
        throw std::invalid_argument(s.str());
    }
    return records_[id.index];
}

// The index is tested first so that the array reads are in range. The generation tells apart
// successive users of one slot: after Remove raises slot 3 from generation 4 to 5, an id {3, 4}
// fails here even once the slot is reused.
bool PhysicsWorld::Contains(ColliderId id) const {
    return id.index < records_.size() && records_[id.index].alive && records_[id.index].generation == id.generation;
}

// Leaves the tree alone until FlushPending. Queuing again before then replaces the bounds without
// a second entry. The caller must have taken any old leaf out first, since a collider is either in
// the tree or queued.
void PhysicsWorld::Queue(std::int32_t index, const Aabb& bounds) {
    TreeSlot& s = slots_[index];
    s.bounds = bounds;
    if (!s.pending) {
        s.pending = true;
        pending_.push_back(index);
    }
}

// Works for a collider in the tree, in the queue or in neither, so Remove can call it for a
// disabled one too.
void PhysicsWorld::TakeOutOfTree(std::int32_t index) {
    TreeSlot& s = slots_[index];
    if (s.leaf >= 0) tree_.Remove(s.leaf);
    s.leaf = -1;
    s.pending = false;  // a stale entry in pending_ is skipped
}

// Both checks run before any slot is taken, so a throw leaves the world as it was. The collider
// enters the tree at the next flush, not here.
ColliderId PhysicsWorld::Add(const BoxShape& shape, int layer, std::uint64_t group, void* user) {
    CheckLayer(layer, "PhysicsWorld::Add");
    OrientedBox box = OrientedBox::FromShape(shape, "PhysicsWorld::Add");
    std::int32_t index;
    if (!freeSlots_.empty()) {
        index = freeSlots_.back();
        freeSlots_.pop_back();
    } else {
        // records_ and slots_ grow together, because one index addresses both.
        index = std::int32_t(records_.size());
        records_.emplace_back();
        slots_.emplace_back();
    }
    // The generation is left as Remove or Clear set it; resetting it would make ids of the slot's
    // former users match again.
    Record& r = records_[index];
    r.shape = shape;
    r.box = box;
    r.tight = BoundsOf(box);
    r.group = group;
    r.user = user;
    r.layer = layer;
    r.alive = true;
    r.enabled = true;
    slots_[index] = TreeSlot{};
    Queue(index, r.tight);
    ++count_;
    return {std::uint32_t(index), r.generation};
}

void PhysicsWorld::Update(ColliderId id, const BoxShape& shape) {
    Record& r = Get(id, "PhysicsWorld::Update");
    // Built before the record is written, so a bad shape throws with the old one intact.
    OrientedBox box = OrientedBox::FromShape(shape, "PhysicsWorld::Update");
    const Aabb previous = r.tight;
    r.shape = shape;
    r.box = box;
    r.tight = BoundsOf(box);
    // A disabled collider only records its new shape; SetEnabled queues the bounds stored here
    // when it is switched on.
    if (!r.enabled) return;
    const std::int32_t index = std::int32_t(id.index);
    TreeSlot& s = slots_[index];
    if (s.leaf >= 0) {
        // A loose leaf costs at most some extra sweeps, not a wrong hit, since the sweeps test
        // r.box and the tree only picks candidates.
        if (tree_.Box(s.leaf).Contains(r.tight)) return;  // still inside the room it was given
        tree_.Remove(s.leaf);
        s.leaf = -1;
        Queue(index, Fattened(r.tight, previous));
    } else {
        Queue(index, r.tight);
    }
}

void PhysicsWorld::SetLayer(ColliderId id, int layer) {
    Record& r = Get(id, "PhysicsWorld::SetLayer");
    CheckLayer(layer, "PhysicsWorld::SetLayer");
    r.layer = layer;
    // A queued or disabled collider has no leaf to change; its layer is read from the record when
    // it is inserted.
    if (slots_[id.index].leaf >= 0) tree_.SetMask(slots_[id.index].leaf, LayerMask::Of(layer));
}

void PhysicsWorld::SetEnabled(ColliderId id, bool enabled) {
    Record& r = Get(id, "PhysicsWorld::SetEnabled");
    // Without this return, enabling a collider already in the tree would queue it as well, leaving
    // it both in the tree and pending.
    if (r.enabled == enabled) return;
    r.enabled = enabled;
    if (enabled) Queue(std::int32_t(id.index), r.tight);
    else TakeOutOfTree(std::int32_t(id.index));
}

void PhysicsWorld::SetGroup(ColliderId id, std::uint64_t group) { Get(id, "PhysicsWorld::SetGroup").group = group; }
void PhysicsWorld::SetUser(ColliderId id, void* user) { Get(id, "PhysicsWorld::SetUser").user = user; }

void PhysicsWorld::Remove(ColliderId id) {
    Record& r = Get(id, "PhysicsWorld::Remove");
    TakeOutOfTree(std::int32_t(id.index));
    // Saved across the reset and raised by one, so that ids still held for this collider stop
    // matching.
    const std::uint32_t generation = r.generation + 1;
    r = Record{};
    r.generation = generation;
    freeSlots_.push_back(std::int32_t(id.index));
    --count_;
}

void PhysicsWorld::Clear() {
    freeSlots_.clear();
    // Runs downwards so that slot 0 is pushed last and Add, which takes from the back, hands out
    // 0, 1, 2 in order. Records are kept rather than dropped so that their generations survive;
    // dead slots were already raised by Remove.
    for (std::size_t i = records_.size(); i-- > 0;) {
        Record& r = records_[i];
        const std::uint32_t generation = r.alive ? r.generation + 1 : r.generation;
        r = Record{};
        r.generation = generation;
        slots_[i] = TreeSlot{};
        freeSlots_.push_back(std::int32_t(i));
    }
    count_ = 0;
    tree_.Clear();
    pending_.clear();
    insertsSinceBuild_ = 0;
}

const BoxShape& PhysicsWorld::Shape(ColliderId id) const { return Get(id, "PhysicsWorld::Shape").shape; }
int PhysicsWorld::Layer(ColliderId id) const { return Get(id, "PhysicsWorld::Layer").layer; }
bool PhysicsWorld::Enabled(ColliderId id) const { return Get(id, "PhysicsWorld::Enabled").enabled; }
std::uint64_t PhysicsWorld::Group(ColliderId id) const { return Get(id, "PhysicsWorld::Group").group; }
void* PhysicsWorld::User(ColliderId id) const { return Get(id, "PhysicsWorld::User").user; }

// ---- broadphase upkeep -----------------------------------------------------------------------

void PhysicsWorld::FlushPending() const {
    std::size_t n = 0;
    for (std::int32_t i : pending_) n += slots_[i].pending ? 1 : 0;
    if (n == 0) {
        pending_.clear();
        return;
    }
    // Many new leaves at once (a level being built) or a tree worn by many single inserts:
    // build afresh, which is O(n log n) and gives the best tree.
    const std::size_t leaves = std::size_t(tree_.LeafCount());
    // With 100 leaves, 25 queued colliders are inserted singly (25 * 4 is not above 100) and 26
    // cause a rebuild, unless the insert count passes its limit first.
    if (leaves == 0 || n * 4 > leaves || insertsSinceBuild_ + n > rebuildAfter_) {
        Rebuild();
        return;
    }
    for (std::int32_t i : pending_) {
        TreeSlot& s = slots_[i];
        // Skips colliders taken out since they were queued, and the second entry of one that was
        // taken out and queued again.
        if (!s.pending) continue;
        s.pending = false;
        s.leaf = tree_.Insert(i, s.bounds, LayerMask::Of(records_[i].layer));
    }
    insertsSinceBuild_ += n;
    pending_.clear();
}

void PhysicsWorld::Rebuild() const {
    std::vector<AabbTree::BuildLeaf> leaves;
    leaves.reserve(count_);
    // Goes through the records rather than the queue, because Build replaces the whole tree and
    // old leaf numbers mean nothing afterwards. Room given by Fattened is dropped in favour of the
    // tight bounds.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        TreeSlot& s = slots_[i];
        s.leaf = -1;
        s.pending = false;
        if (!r.alive || !r.enabled) continue;
        s.bounds = r.tight;
        leaves.push_back({std::int32_t(i), r.tight, LayerMask::Of(r.layer)});
    }
    tree_.Build(leaves);
    // Node numbers are known only after the build, so each collider learns its leaf in this second
    // pass.
    tree_.ForEachLeaf([&](std::int32_t item, std::int32_t node) { slots_[item].leaf = node; });
    pending_.clear();
    insertsSinceBuild_ = 0;
    // With 100 leaves the next 1024 single inserts are allowed before a rebuild, with 5000 leaves
    // the next 5000.
    rebuildAfter_ = std::max<std::size_t>(1024, leaves.size());
}

// Returns the first broken rule as text, or an empty string when the tree, slots and records
// agree.
std::string PhysicsWorld::ValidateBroadphase() const {
    std::string fault = tree_.Validate();
    if (!fault.empty()) return "tree: " + fault;
    std::int32_t inTree = 0;
    for (std::size_t i = 0; i < records_.size(); ++i) {
        const Record& r = records_[i];
        const TreeSlot& s = slots_[i];
        const std::string name = "collider #" + std::to_string(i);
        if (!r.alive || !r.enabled) {
            if (s.leaf >= 0 || s.pending) return name + " is removed or off but still in the broadphase";
            continue;
        }
        // True when both or neither hold; an enabled collider must have exactly one of the two.
        if ((s.leaf >= 0) == s.pending) return name + " is neither in the tree nor queued (or both)";
        if (s.leaf < 0) continue;
        ++inTree;
        const AabbTree::Node& n = tree_.NodeAt(s.leaf);
        if (n.item != std::int32_t(i)) return name + "'s leaf belongs to another collider";
        if (!n.box.Contains(r.tight)) return name + "'s leaf does not contain its box";
        if (n.mask != LayerMask::Of(r.layer)) return name + "'s leaf has a stale layer";
    }
    // Each leaf found above belongs to its own collider, so a different count means leaves left
    // behind.
    if (inTree != tree_.LeafCount()) return "the tree holds leaves that no collider owns";
    return {};
}

// ---- queries ---------------------------------------------------------------------------------

namespace {

// The nearest collider along a cast: visits the tree nearest first, leaves out what `skip`
// says, sweeps the rest with `sweep` and keeps the closest hit (at equal distance the lower
// slot wins, so the answer is the same as a loop over every collider). `best` comes in as the
// cast's range and goes out as the hit's distance; returns the slot, or -1 for no hit.
template <class Tree, class Records, class Cast, class Skip, class Sweep>
std::int32_t NearestAlong(const Tree& tree, const Records& records, const Cast& cast, double& best, std::size_t& tests, Skip skip,
                          Sweep sweep) {
    // Read as unsigned, -1 is above every slot, so a first hit exactly at the range still counts:
    // at range 5 and distance 5, dist < limit fails but the slot comparison holds.
    std::int32_t bestIndex = -1;
    tests = 0;
    tree.Cast(cast, best, [&](std::int32_t item, double& limit) {
        const auto& r = records[static_cast<std::size_t>(item)];
        if (skip(item, r)) return;
        ++tests;
        double dist;
        // StartsInside is passed over like a miss, so a collider the cast begins in does not block
        // it.
        if (sweep(r, limit, dist) != SweepOutcome::Hit) return;
        // dist <= limit here.
        if (dist < limit || std::uint32_t(item) < std::uint32_t(bestIndex)) {
            // `limit` belongs to the tree walk: lowering it shortens the rest of the cast and
            // becomes the maxDistance of later sweeps.
            limit = dist;
            bestIndex = item;
        }
    });
    return bestIndex;
}

}  // namespace

bool PhysicsWorld::Raycast(const RayParams& params, RaycastHit& hit) const {
    if (!Finite(params.origin)) {
        std::ostringstream s;
        s << "PhysicsWorld::Raycast: origin " << params.origin << " is not finite";
        throw std::invalid_argument(s.str());
    }
    double d[3];
    CheckCast("PhysicsWorld::Raycast", params.direction, params.maxDistance, d);
    // Must come before the walk, or colliders added or moved since the last cast would be missed.
    FlushBroadphase();

    const double o[3] = {params.origin.x, params.origin.y, params.origin.z};
    const double grow[3] = {0, 0, 0};
    const TreeCast cast(o, d, grow, params.layerMask);
    double best = params.maxDistance;
    // An ignoreGroup of 0 ignores nothing, so colliders in group 0 can still be hit.
    const std::int32_t bestIndex = NearestAlong(
        tree_, records_, cast, best, lastTests_,
        [&](std::int32_t, const auto& r) { return params.ignoreGroup != 0 && r.group == params.ignoreGroup; },
        [&](const auto& r, double limit, double& dist) { return SweepRay(o, d, limit, r.box, dist); });
    if (bestIndex < 0) {
        hit = RaycastHit{};
        return false;
    }
    const Record& r = records_[bestIndex];
    hit.collider = {std::uint32_t(bestIndex), r.generation};
    hit.user = r.user;
    hit.distance = float(best);
    hit.point = {float(o[0] + d[0] * best), float(o[1] + d[1] * best), float(o[2] + d[2] * best)};
    return true;
}

bool PhysicsWorld::BoxCast(const BoxCastParams& params, RaycastHit& hit) const {
    const OrientedBox mover = OrientedBox::FromParts(params.center, params.halfExtents, params.rotation, "PhysicsWorld::BoxCast");
    double d[3];
    CheckCast("PhysicsWorld::BoxCast", params.direction, params.maxDistance, d);
    FlushBroadphase();

    double grow[3];
    // The tree walk treats the mover as a ray from its centre and makes up for its size with
    // `grow`. The half size is taken along the world axes, so a box with half extents of 1 turned
    // 45 degrees about y grows x and z by about 1.414.
    mover.WorldHalfSize(grow);
    for (double& g : grow) g += BoundsPad(mover);
    const TreeCast cast(mover.center, d, grow, params.layerMask);
    double best = params.maxDistance;
    const std::int32_t bestIndex = NearestAlong(
        tree_, records_, cast, best, lastTests_,
        [&](std::int32_t item, const auto& r) {
            // The generation is compared too, so an outdated ignoreId does not hide a new collider
            // that took over its slot.
            return (params.ignoreGroup != 0 && r.group == params.ignoreGroup) ||
                   (std::uint32_t(item) == params.ignoreId.index && r.generation == params.ignoreId.generation);
        },
        [&](const auto& r, double limit, double& dist) { return SweepBox(mover, d, limit, r.box, dist); });
    if (bestIndex < 0) {
        hit = RaycastHit{};
        return false;
    }
    const Record& r = records_[bestIndex];
    hit.collider = {std::uint32_t(bestIndex), r.generation};
    hit.user = r.user;
    hit.distance = float(best);
    hit.point = Vector3{};
    if (params.contactPoint) {
        // ContactPoint expects touching boxes, so a copy of the mover is placed at the hit first,
        // using the double distance rather than the rounded hit.distance. Without contactPoint the
        // point stays zero and the iteration is saved.
        OrientedBox moved = mover;
        for (int k = 0; k < 3; ++k) moved.center[k] += d[k] * best;
        hit.point = ContactPoint(moved, r.box);
    }
    return true;
}

}  // namespace engine
