// engine/physics/physics_world.h — box colliders and exact ray and box casts.
//
// PhysicsWorld stores collider records: an oriented box (BoxShape), a layer (0..31), a group
// key, an opaque user pointer and an enabled switch. It knows nothing of scene objects: whoever
// owns a collider adds it, keeps its box up to date with Update, and removes it. The Engine
// owns one world; the scene's collider components talk to it.
//
// Queries read like `bool Raycast(params, hit)`: they take a parameter struct, fill `hit` with
// the nearest hit and return true, or reset `hit` and return false. They are exact:
//   - a box cast sweeps the oriented box along its direction and finds the first contact with
//     each candidate by the separating-axis test (15 axes, solved continuously along the
//     sweep; no sampling, no margins); a ray cast is the same for a point;
//   - a collider that the box or ray already penetrates where it starts (deeper than float
//     rounding) is skipped; one it only touches, to within float rounding, is a hit at distance
//     0 when the motion drives into it, and no hit when the motion slides along it or away;
//   - disabled colliders, colliders outside the layer mask, colliders whose non-zero group
//     equals `ignoreGroup`, and (box casts) `ignoreId` are skipped;
//   - a box met later only by grazing (never penetrating deeper than float rounding) is no hit;
//   - distances are exact to float rounding (computed in double); among hits at the same
//     distance the lowest slot wins (slots are handed out in order and reused after Remove),
//     so answers are deterministic and independent of the broadphase.
// A bounding-volume tree (aabb_tree.h) keeps a cast far below linear cost: it visits the tree
// nearest first along the cast and stops once nothing left can be nearer than the best hit.
// Adds and re-enables are queued; the next query builds the tree afresh in one O(n log n) pass
// when many are queued, else inserts them one by one. Update (a collider keeps a little room
// to move before its leaf is reinserted), SetEnabled(false), SetLayer and Remove change the
// tree at once. A typical scene never needs FlushBroadphase.
//
// Errors: a removed or empty ColliderId, a layer outside 0..31, non-finite numbers, a zero
// direction or a negative (or NaN) maxDistance throw std::invalid_argument naming the call and
// the fault. (An id of another world cannot be told apart when its slot exists here.)
//
// Single-threaded; queries are const but update the broadphase cache. Depends on engine/math
// and the other files of engine/physics.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"
#include "engine/physics/aabb_tree.h"
#include "engine/physics/box_sweep.h"

namespace engine {

// ---- layers ----------------------------------------------------------------------------------

namespace Layers {
inline constexpr int Default = 0;        // "Default"
inline constexpr int IgnoreRaycast = 2;  // "Ignore Raycast": left out of the default masks
inline constexpr int Block = 7;          // "Block": block colliders that can be picked and knocked
inline constexpr int Count = 32;
}  // namespace Layers

struct LayerMask {
    static constexpr std::uint32_t Nothing = 0u;
    static constexpr std::uint32_t Everything = 0xFFFFFFFFu;
    // Every layer but the ignore-raycast layer: the default mask of every query.
    static constexpr std::uint32_t DefaultRaycastLayers = ~(1u << Layers::IgnoreRaycast);

    // The mask of one layer (0..31); 0 for any other number.
    static constexpr std::uint32_t Of(int layer) { return layer >= 0 && layer < 32 ? 1u << layer : 0u; }
    // The layer with this name ("Default" 0, "Ignore Raycast" 2, "Block" 7), or -1.
    static int NameToLayer(std::string_view name);
    // The name of a layer, or "" for an unnamed one.
    static std::string_view LayerToName(int layer);
    // The mask of the named layers; throws std::invalid_argument for an unknown name.
    static std::uint32_t GetMask(std::initializer_list<std::string_view> names);
};

// ---- ids, parameters, results ----------------------------------------------------------------

// Names one collider of one world. Ids of removed colliders are never valid again.
struct ColliderId {
    std::uint32_t index = 0xFFFFFFFFu;
    std::uint32_t generation = 0;

    // False for the default id (no collider).
    constexpr bool valid() const { return index != 0xFFFFFFFFu; }
    friend constexpr bool operator==(ColliderId, ColliderId) = default;
};

struct RaycastHit {
    ColliderId collider;   // the collider hit
    void* user = nullptr;  // its user pointer
    float distance = 0;    // travel along the normalised direction to the first contact
    Vector3 point;         // ray: the entry point; box cast: a point where the boxes meet
};

struct RayParams {
    Vector3 origin;
    Vector3 direction{0, 0, 1};  // normalised by the query; must not be zero
    float maxDistance = Mathf::Infinity;
    std::uint32_t layerMask = LayerMask::DefaultRaycastLayers;  // bit i = layer i
    std::uint64_t ignoreGroup = 0;                              // colliders of this group are skipped (0: skip none)
};

struct BoxCastParams {
    Vector3 center;
    Vector3 halfExtents{0.5f, 0.5f, 0.5f};
    Quaternion rotation;
    Vector3 direction{0, 0, 1};  // normalised by the query; must not be zero
    float maxDistance = Mathf::Infinity;
    std::uint32_t layerMask = LayerMask::DefaultRaycastLayers;  // bit i = layer i
    std::uint64_t ignoreGroup = 0;                              // colliders of this group are skipped (0: skip none)
    ColliderId ignoreId;                                        // the caster's own collider, always skipped
    // False: the hit's point is left at zero (callers that read only the collider and the
    // distance save the few nearest-point rounds it takes).
    bool contactPoint = true;
};

// ---- the world -------------------------------------------------------------------------------

class PhysicsWorld {
public:
    PhysicsWorld() = default;
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // ---- colliders ----
    // Adds an enabled collider. `group`: an opaque key shared by colliders that a cast may
    // leave out together (0 = none). `user`: returned in hits, never dereferenced.
    ColliderId Add(const BoxShape& shape, int layer, std::uint64_t group = 0, void* user = nullptr);
    // Moves, turns or resizes a collider.
    void Update(ColliderId id, const BoxShape& shape);
    // Moves a collider to another layer (0..31).
    void SetLayer(ColliderId id, int layer);
    // Switches a collider on or off; an off collider is skipped by every query.
    void SetEnabled(ColliderId id, bool enabled);
    // Changes a collider's group key or user pointer.
    void SetGroup(ColliderId id, std::uint64_t group);
    void SetUser(ColliderId id, void* user);
    // Removes a collider; its id becomes invalid.
    void Remove(ColliderId id);
    // Removes every collider.
    void Clear();

    // Number of colliders, enabled or not.
    std::size_t Count() const { return count_; }
    // True when `id` names a collider of this world.
    bool Contains(ColliderId id) const;
    // A collider's record as last set (every call above and below throws for a bad id).
    const BoxShape& Shape(ColliderId id) const;
    int Layer(ColliderId id) const;
    bool Enabled(ColliderId id) const;
    std::uint64_t Group(ColliderId id) const;
    void* User(ColliderId id) const;

    // ---- queries ----
    // Nearest collider that the ray enters within maxDistance.
    bool Raycast(const RayParams& params, RaycastHit& hit) const;
    // Nearest collider that the swept box meets within maxDistance.
    bool BoxCast(const BoxCastParams& params, RaycastHit& hit) const;

    // ---- broadphase inspection (tests and benchmarks) ----
    // Number of exact box or ray tests that the last query made.
    std::size_t LastQueryTests() const { return lastTests_; }
    // Brings the tree up to date with every queued change (queries do this themselves; with
    // nothing queued, as between most queries, it is one test).
    void FlushBroadphase() const {
        if (!pending_.empty()) FlushPending();
    }
    const AabbTree& Broadphase() const { return tree_; }
    // Checks the tree against the records; returns a description of the first fault, or "".
    std::string ValidateBroadphase() const;

private:
    struct Record {
        BoxShape shape;
        OrientedBox box;
        Aabb tight;  // the box's bounds, rounded outwards
        std::uint64_t group = 0;
        void* user = nullptr;
        std::uint32_t generation = 0;
        int layer = 0;
        bool alive = false;
        bool enabled = false;
    };
    // Broadphase state of one record: a cache that const queries bring up to date.
    struct TreeSlot {
        Aabb bounds;             // what the tree holds (tight, or tight plus room to move)
        std::int32_t leaf = -1;  // tree node, -1 when not in the tree
        bool pending = false;    // queued for insertion
    };

    Record& Get(ColliderId id, const char* what);
    const Record& Get(ColliderId id, const char* what) const;
    void Queue(std::int32_t index, const Aabb& bounds);
    void TakeOutOfTree(std::int32_t index);
    void FlushPending() const;
    void Rebuild() const;

    std::vector<Record> records_;
    std::vector<std::int32_t> freeSlots_;
    std::size_t count_ = 0;
    mutable std::vector<TreeSlot> slots_;  // parallel to records_
    mutable AabbTree tree_;
    mutable std::vector<std::int32_t> pending_;
    mutable std::size_t insertsSinceBuild_ = 0;
    mutable std::size_t rebuildAfter_ = 1024;
    mutable std::size_t lastTests_ = 0;
};

}  // namespace engine
