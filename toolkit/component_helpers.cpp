/*
 * Forwards each helper to the engine's objects and keeps nothing between calls. The setters reach
 * their transform through the two TransformOf overloads, so scene objects and components follow
 * the same path once the transform is found. The coordinate forms read the current vector, let
 * Replace swap in the given parts and write the result back. The Safe forms test for a live object
 * before acting, where the others let the Ref's own check raise. The depth form of the camera
 * helper calls the general plane form, and the Log overloads build their line with ColoredMessage.
 */
#include "toolkit/component_helpers.h"

#include "engine/render/color_parse.h"

namespace toolkit {

using engine::Color;
using engine::Component;
using engine::GameObject;
using engine::Quaternion;
using engine::Transform;
using engine::Vector3;
using GameObjectRef = TransformExtensions::GameObjectRef;
using ComponentRef = TransformExtensions::ComponentRef;
using Coordinate = TransformExtensions::Coordinate;

namespace {

// The component's scene object, checked: a missing component raises MissingReferenceError.
GameObject& ObjectOf(const ComponentRef& component) { return *component->gameObject(); }
// Both overloads go through the Ref's `->`, which raises for a missing receiver, so the setters
// below need no check of their own.
Transform& TransformOf(const GameObjectRef& gameObject) { return *gameObject->transform(); }
Transform& TransformOf(const ComponentRef& component) { return *ObjectOf(component).transform(); }

// Works on its own copy of the vector. Each test asks whether a coordinate was given, not whether
// it is nonzero: (1, 2, 3) with only y given as 0 becomes (1, 0, 3).
Vector3 Replace(Vector3 v, Coordinate x, Coordinate y, Coordinate z) {
    if (x) v.x = *x;
    if (y) v.y = *y;
    if (z) v.z = *z;
    return v;
}

// The live scene object behind a component, or null when either is missing.
GameObject* LiveObjectOf(const ComponentRef& component) {
    // Uses get() and a null test because `->` on a missing component would raise, and the Safe
    // forms must stay silent.
    Component* c = component.get();
    if (!c) return nullptr;
    // This is a plain pointer, not a Ref, so a null test alone does not show a destroyed object;
    // IsAlive is asked as well.
    GameObject* go = c->gameObject();
    return go && go->IsAlive() ? go : nullptr;
}

}  // namespace

// ---- showing and hiding ----------------------------------------------------------------------

void TransformExtensions::Show(const GameObjectRef& gameObject) { gameObject->SetActive(true); }
void TransformExtensions::Show(const ComponentRef& component) { ObjectOf(component).SetActive(true); }
void TransformExtensions::Hide(const GameObjectRef& gameObject) { gameObject->SetActive(false); }
void TransformExtensions::Hide(const ComponentRef& component) { ObjectOf(component).SetActive(false); }

// Reads the pointer with get() and tests it, since calling through the Ref as Show does would
// raise for a missing object.
void TransformExtensions::SafeShow(const GameObjectRef& gameObject) {
    if (GameObject* go = gameObject.get()) go->SetActive(true);
}
// A component has two things that can be missing, itself and its scene object; LiveObjectOf folds
// both cases into one null.
void TransformExtensions::SafeShow(const ComponentRef& component) {
    if (GameObject* go = LiveObjectOf(component)) go->SetActive(true);
}
void TransformExtensions::SafeHide(const GameObjectRef& gameObject) {
    if (GameObject* go = gameObject.get()) go->SetActive(false);
}
void TransformExtensions::SafeHide(const ComponentRef& component) {
    if (GameObject* go = LiveObjectOf(component)) go->SetActive(false);
}

// ---- position ------------------------------------------------------------------------------

void TransformExtensions::SetLocalPosition(const GameObjectRef& gameObject, Vector3 localPosition) {
    TransformOf(gameObject).SetLocalPosition(localPosition);
}
void TransformExtensions::SetLocalPosition(const ComponentRef& component, Vector3 localPosition) {
    TransformOf(component).SetLocalPosition(localPosition);
}
void TransformExtensions::SetLocalPosition(const GameObjectRef& gameObject, Coordinate x, Coordinate y, Coordinate z) {
    // The transform is looked up once, so the read and the write below are sure to concern the
    // same one.
    Transform& t = TransformOf(gameObject);
    t.SetLocalPosition(Replace(t.localPosition(), x, y, z));
}
void TransformExtensions::SetLocalPosition(const ComponentRef& component, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(component);
    t.SetLocalPosition(Replace(t.localPosition(), x, y, z));
}

void TransformExtensions::SetPosition(const GameObjectRef& gameObject, Vector3 position) { TransformOf(gameObject).SetPosition(position); }
void TransformExtensions::SetPosition(const ComponentRef& component, Vector3 position) { TransformOf(component).SetPosition(position); }
void TransformExtensions::SetPosition(const GameObjectRef& gameObject, Coordinate x, Coordinate y, Coordinate z) {
    // Reads and writes the world position, so an absent coordinate keeps its world value, which
    // under a turned or scaled parent is not the same as keeping the local one.
    Transform& t = TransformOf(gameObject);
    t.SetPosition(Replace(t.position(), x, y, z));
}
void TransformExtensions::SetPosition(const ComponentRef& component, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(component);
    t.SetPosition(Replace(t.position(), x, y, z));
}

// ---- rotation ------------------------------------------------------------------------------

void TransformExtensions::SetLocalRotation(const GameObjectRef& gameObject, Quaternion localRotation) {
    TransformOf(gameObject).SetLocalRotation(localRotation);
}
void TransformExtensions::SetLocalRotation(const ComponentRef& component, Quaternion localRotation) {
    TransformOf(component).SetLocalRotation(localRotation);
}
void TransformExtensions::SetLocalRotation(const GameObjectRef& gameObject, Vector3 localEulerAngles) {
    // The angles are turned into a quaternion here and stored as a rotation, whereas
    // SetLocalEulerAngles hands the angles themselves to the transform.
    TransformOf(gameObject).SetLocalRotation(Quaternion::Euler(localEulerAngles));
}
void TransformExtensions::SetLocalRotation(const ComponentRef& component, Vector3 localEulerAngles) {
    TransformOf(component).SetLocalRotation(Quaternion::Euler(localEulerAngles));
}
void TransformExtensions::SetRotation(const GameObjectRef& gameObject, Quaternion rotation) {
    TransformOf(gameObject).SetRotation(rotation);
}
void TransformExtensions::SetRotation(const ComponentRef& component, Quaternion rotation) { TransformOf(component).SetRotation(rotation); }
void TransformExtensions::SetRotation(const GameObjectRef& gameObject, Vector3 eulerAngles) {
    TransformOf(gameObject).SetRotation(Quaternion::Euler(eulerAngles));
}
void TransformExtensions::SetRotation(const ComponentRef& component, Vector3 eulerAngles) {
    TransformOf(component).SetRotation(Quaternion::Euler(eulerAngles));
}

// ---- Euler angles --------------------------------------------------------------------------

void TransformExtensions::SetEulerAngles(const GameObjectRef& gameObject, Vector3 eulerAngles) {
    TransformOf(gameObject).SetEulerAngles(eulerAngles);
}
void TransformExtensions::SetEulerAngles(const ComponentRef& component, Vector3 eulerAngles) {
    TransformOf(component).SetEulerAngles(eulerAngles);
}
void TransformExtensions::SetEulerAngles(const GameObjectRef& gameObject, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(gameObject);
    // An absent angle is not left untouched: the value eulerAngles() reports at this moment is
    // written back together with the given ones.
    t.SetEulerAngles(Replace(t.eulerAngles(), x, y, z));
}
void TransformExtensions::SetEulerAngles(const ComponentRef& component, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(component);
    t.SetEulerAngles(Replace(t.eulerAngles(), x, y, z));
}
void TransformExtensions::SetLocalEulerAngles(const GameObjectRef& gameObject, Vector3 localEulerAngles) {
    TransformOf(gameObject).SetLocalEulerAngles(localEulerAngles);
}
void TransformExtensions::SetLocalEulerAngles(const ComponentRef& component, Vector3 localEulerAngles) {
    TransformOf(component).SetLocalEulerAngles(localEulerAngles);
}
void TransformExtensions::SetLocalEulerAngles(const GameObjectRef& gameObject, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(gameObject);
    t.SetLocalEulerAngles(Replace(t.localEulerAngles(), x, y, z));
}
void TransformExtensions::SetLocalEulerAngles(const ComponentRef& component, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(component);
    t.SetLocalEulerAngles(Replace(t.localEulerAngles(), x, y, z));
}

// ---- scale ---------------------------------------------------------------------------------

void TransformExtensions::SetScale(const GameObjectRef& gameObject, Vector3 scale) { TransformOf(gameObject).SetLocalScale(scale); }
// Despite the short name, the scale forms act on the local scale; the parent's scale still applies
// on top.
void TransformExtensions::SetScale(const ComponentRef& component, Vector3 scale) { TransformOf(component).SetLocalScale(scale); }
void TransformExtensions::SetScale(const GameObjectRef& gameObject, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(gameObject);
    t.SetLocalScale(Replace(t.localScale(), x, y, z));
}
void TransformExtensions::SetScale(const ComponentRef& component, Coordinate x, Coordinate y, Coordinate z) {
    Transform& t = TransformOf(component);
    t.SetLocalScale(Replace(t.localScale(), x, y, z));
}

// ---- CameraExtensions ----------------------------------------------------------------------

Vector3 CameraExtensions::GetWorldPositionOnPlane(const engine::Ref<engine::Camera>& camera, Vector3 screenPosition, float z) {
    // With the normal (0, 0, 1) the dot products in the general form reduce to z parts, so t = (z
    // - origin.z) / direction.z. A ray from z = -10 with direction.z = 1 and z = 0 gives t = 10.
    return GetWorldPositionOnPlane(camera, screenPosition, Vector3::forward(), Vector3{0.0f, 0.0f, z});
}

Vector3 CameraExtensions::GetWorldPositionOnPlane(const engine::Ref<engine::Camera>& camera, Vector3 screenPosition, Vector3 inNormal,
                                                  Vector3 inPoint) {
    engine::Ray ray = camera->ScreenPointToRay(screenPosition);
    // A normal too short to divide by becomes the zero vector, which makes v zero below, so the
    // result is the ray's origin instead of a division by almost nothing.
    float length = inNormal.magnitude();
    Vector3 n = length > 0.00001f ? inNormal / length : Vector3::zero();
    // Solves n · (origin + direction * t) = n · inPoint for t; v is the divisor. For the floor
    // plane with n = (0, 1, 0) through the world origin, a ray from (0, 5, 0) going (0, -1, 0)
    // gives v = -1, t = (0 - 5) / -1 = 5 and the point (0, 0, 0).
    float v = Vector3::Dot(n, ray.direction);
    // A ray (nearly) parallel to the plane stays at its origin.
    float t = engine::Mathf::Approximately(v, 0.0f) ? 0.0f : (Vector3::Dot(n, inPoint) - Vector3::Dot(n, ray.origin)) / v;
    // t is not clamped, so a negative value gives a point behind the ray's origin.
    return ray.origin + ray.direction * t;
}

// ---- ColorExtensions -----------------------------------------------------------------------

bool ColorExtensions::TryGetColor(const engine::Ref<engine::Component>&, const std::string& hex, Color& color) {
    return engine::ColorUtility::TryParseHtmlString(hex, color);
}

// ---- DebugExtensions -----------------------------------------------------------------------

std::string DebugExtensions::ColoredMessage(const std::string& message, Color color) {
    // The RGB form of the colour string has no alpha, so the transparency of the colour is
    // dropped; opaque and half-transparent red both give "#FF0000".
    return "<color=#" + engine::ColorUtility::ToHtmlStringRGB(color) + ">" + message + "</color>";
}

// A pointer to an engine object picks this overload over the `const void*` one, because C++ ranks
// a conversion to a base class above one to void. The receiver is ignored in all three, so null is
// accepted.
void DebugExtensions::Log(const engine::Object*, const std::string& message, Color color) {
    engine::Debug::Log(ColoredMessage(message, color));
}
void DebugExtensions::Log(const void*, const std::string& message, Color color) { engine::Debug::Log(ColoredMessage(message, color)); }
void DebugExtensions::Log(const engine::Log&, const std::string& message, Color color) {
    engine::Debug::Log(ColoredMessage(message, color));
}

}  // namespace toolkit
