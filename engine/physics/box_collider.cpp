/*
 * Ties scene objects to the physics world. The collider's callbacks keep one world entry, found
 * through id_, in step with its transform, layer and parent, and the query functions turn a world
 * hit back into a collider through the user pointer given to Add. Transform changes reach the
 * world through Sync, which does nothing until OnEnable has added the entry. Disabling only
 * switches the entry off; OnDestroy removes it.
 */
#include "engine/physics/box_collider.h"

#include "engine/core/engine.h"

namespace engine {

// OnDestroy takes the collider out of the world; a destructor cannot know which engine's
// world it belonged to.
BoxCollider::~BoxCollider() = default;

// Halves the world scale because extents are measured from the centre: scale (2, 1, 4) gives (1,
// 0.5, 2).
BoxShape BoxCollider::shape() const {
    Transform* t = transform();
    Vector3 s = t->lossyScale();
    return {t->position(), {s.x * 0.5f, s.y * 0.5f, s.z * 0.5f}, t->rotation()};
}

// The key is the parent's address, so siblings share it and a new parent changes it, which is why
// Sync compares it again.
std::uint64_t BoxCollider::group() const {
    Transform* p = transform()->parent();
    return p ? static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(p)) : 0;
}

void BoxCollider::Awake() {
    if (!listening_) {
        transform()->AddChangeListener(this);
        listening_ = true;
    }
}

void BoxCollider::OnEnable() {
    PhysicsWorld& w = Engine::Current().physics();
    if (!id_.valid() || !w.Contains(id_)) {
        id_ = w.Add(shape(), gameObject()->layer(), group(), this);
    } else {
        // Brings box, layer and group up to date before the entry is switched on again under the
        // same id.
        Sync();
        w.SetEnabled(id_, true);
    }
}

void BoxCollider::OnDisable() {
    if (!id_.valid()) return;
    PhysicsWorld& w = Engine::Current().physics();
    if (w.Contains(id_)) w.SetEnabled(id_, false);
}

void BoxCollider::OnDestroy() {
    if (listening_) {
        transform()->RemoveChangeListener(this);
        listening_ = false;
    }
    if (!id_.valid()) return;
    PhysicsWorld& w = Engine::Current().physics();
    if (w.Contains(id_)) w.Remove(id_);
    // With the id cleared, a later OnDisable or OnTransformChanged returns early.
    id_ = {};
}

void BoxCollider::Sync() {
    PhysicsWorld& w = Engine::Current().physics();
    if (!id_.valid() || !w.Contains(id_)) return;
    w.Update(id_, shape());
    // A layer change touches the broadphase; most syncs are plain moves.
    const int layer = gameObject()->layer();
    if (w.Layer(id_) != layer) w.SetLayer(id_, layer);
    const std::uint64_t g = group();
    if (w.Group(id_) != g) w.SetGroup(id_, g);
}

void BoxCollider::OnTransformChanged() {
    if (id_.valid()) Sync();
}

namespace Physics {

namespace {
bool Fill(const RaycastHit& h, PhysicsHit& out) {
    auto* c = static_cast<BoxCollider*>(h.user);
    // Tested before any write, so a rejected hit leaves `out` as the caller cleared it and the
    // query returns false.
    if (!c || !c->IsAlive()) return false;
    out.collider = c;
    out.transform = c->transform();
    out.distance = h.distance;
    out.point = h.point;
    return true;
}
}  // namespace

bool Raycast(const Ray& ray, PhysicsHit& hit, float maxDistance, std::uint32_t layerMask) {
    hit = {};
    RayParams p;
    p.origin = ray.origin;
    p.direction = ray.direction;
    p.maxDistance = maxDistance;
    p.layerMask = layerMask;
    RaycastHit h;
    return Engine::Current().physics().Raycast(p, h) && Fill(h, hit);
}

bool BoxCast(Vector3 center, Vector3 halfExtents, Vector3 direction, PhysicsHit& hit, Quaternion orientation, float maxDistance,
             std::uint32_t layerMask, const BoxCollider* ignore, std::uint64_t ignoreGroup) {
    hit = {};
    if (direction.isZero()) return false;
    BoxCastParams p;
    p.center = center;
    p.halfExtents = halfExtents;
    p.rotation = orientation;
    p.direction = direction;
    p.maxDistance = maxDistance;
    p.layerMask = layerMask;
    p.ignoreGroup = ignoreGroup;
    // With no `ignore`, ignoreId keeps the default from BoxCastParams.
    if (ignore) p.ignoreId = ignore->id();
    RaycastHit h;
    return Engine::Current().physics().BoxCast(p, h) && Fill(h, hit);
}

}  // namespace Physics

}  // namespace engine
