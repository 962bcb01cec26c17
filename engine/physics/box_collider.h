// engine/physics/box_collider.h — box colliders on scene objects, and the Physics facade.
//
// A BoxCollider is a unit cube scaled by its object's transform: centre at the object's world
// position, half extents half of its world scale, oriented by its world rotation. It joins the
// engine's PhysicsWorld when it is first active and enabled, follows every move of its
// transform (or of an ancestor), leaves the queries while switched off, and is removed when
// destroyed. Its group is its parent transform, so a query can leave out the other pieces of
// the same block. Templates never join the world.
//
// Physics::Raycast and Physics::BoxCast query the current engine's world and report the nearest
// hit's collider, transform and distance.
#pragma once

#include <cstdint>

#include "engine/core/game_object.h"
#include "engine/physics/physics_world.h"
#include "engine/render/renderer.h"

namespace engine {

class BoxCollider : public Behaviour {
public:
    BoxCollider() = default;
    BoxCollider(const BoxCollider& o) : Behaviour(o) {}
    ~BoxCollider() override;

    // The box this collider stands for now.
    BoxShape shape() const;
    // The group key of this collider (its parent transform; 0 for a root).
    std::uint64_t group() const;
    ColliderId id() const { return id_; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;
    void OnTransformChanged() override;

private:
    void Sync();
    ColliderId id_;
    bool listening_ = false;
};

struct PhysicsHit {
    BoxCollider* collider = nullptr;
    Transform* transform = nullptr;
    float distance = 0;
    Vector3 point;
};

namespace Physics {
inline constexpr int IgnoreRaycastLayer = Layers::IgnoreRaycast;
inline constexpr std::uint32_t DefaultRaycastLayers = LayerMask::DefaultRaycastLayers;

// Nearest collider hit by `ray` within `maxDistance` on the layers of `layerMask`.
bool Raycast(const Ray& ray, PhysicsHit& hit, float maxDistance = Mathf::Infinity, std::uint32_t layerMask = DefaultRaycastLayers);
// Nearest collider met by the box swept along `direction` up to `maxDistance`; `ignore` (the
// caster) and colliders of `ignoreGroup` (when not 0) are left out.
bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, PhysicsHit& hit, Quaternion orientation,
             float maxDistance = Mathf::Infinity, std::uint32_t layerMask = DefaultRaycastLayers, const BoxCollider* ignore = nullptr,
             std::uint64_t ignoreGroup = 0);
}  // namespace Physics

}  // namespace engine
