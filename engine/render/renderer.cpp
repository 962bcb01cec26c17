/*
 * Manages each renderer's own material list and converts between world space and screen pixels for
 * cameras. Copying a renderer or setting a list duplicates the materials, so renderers do not
 * share them. Mesh renderers and cameras register a per-type kind on construction, which lets
 * Camera::main walk the scene's tracked cameras. World-to-screen goes through the view and
 * projection matrices, while the way back rebuilds the direction from field of view and aspect.
 */
#include "engine/render/renderer.h"

#include "engine/core/engine.h"
#include "engine/core/scene.h"

namespace engine {

Renderer::Renderer() = default;

Renderer::Renderer(const Renderer& o) : Component(o), enabled_(o.enabled_) {
    for (const auto& m : o.materials_) materials_.push_back(m ? std::make_unique<Material>(*m) : nullptr);
}

Material* Renderer::material() {
    if (materials_.empty()) materials_.push_back(nullptr);
    // Covers both a list that was empty and one whose first slot SetMaterials left null.
    if (!materials_.front()) materials_.front() = std::make_unique<Material>("Default");
    return materials_.front().get();
}

void Renderer::SetMaterials(const std::vector<Material*>& list) {
    // Copies first: `list` may hold this renderer's own materials (a list read, changed and
    // written back), which the old list still owns until the swap.
    std::vector<std::unique_ptr<Material>> copies;
    copies.reserve(list.size());
    for (Material* m : list) copies.push_back(m ? std::make_unique<Material>(*m) : nullptr);
    // The old materials are destroyed when copies goes out of scope, so pointers taken from this
    // renderer's list before the call are no longer valid.
    materials_.swap(copies);
}

Material* Renderer::AddMaterial(const std::string& name) {
    materials_.push_back(std::make_unique<Material>(name));
    return materials_.back().get();
}

MeshRenderer::MeshRenderer() { TrackAs(TrackedKind()); }

int MeshRenderer::TrackedKind() {
    static const int kind = Scene::NewTrackedKind();
    return kind;
}

Camera::Camera() { TrackAs(TrackedKind()); }

int Camera::TrackedKind() {
    static const int kind = Scene::NewTrackedKind();
    return kind;
}

Camera* Camera::main() {
    Scene& s = Engine::Current().scene();
    Camera* first = nullptr;
    for (Component* found : s.Tracked(TrackedKind())) {
        auto* c = static_cast<Camera*>(found);
        if (!c->IsAlive() || !c->isActiveAndEnabled()) continue;
        if (c->gameObject()->tag() == "MainCamera") return c;
        if (!first) first = c;
    }
    return first;
}

int Camera::pixelWidth() const { return Engine::Current().screen().width; }
int Camera::pixelHeight() const { return Engine::Current().screen().height; }
float Camera::aspect() const {
    int h = pixelHeight();
    return h > 0 ? static_cast<float>(pixelWidth()) / static_cast<float>(h) : 1.0f;
}

Matrix4x4 Camera::worldToCameraMatrix() const {
    // Unit scale keeps the object's own scale out of the view, so v.z in WorldToScreenPoint stays
    // a depth in world units.
    return Matrix4x4::TRS(transform()->position(), transform()->rotation(), Vector3::one()).inverse();
}

Matrix4x4 Camera::projectionMatrix() const { return Matrix4x4::Perspective(fieldOfView, aspect(), nearClipPlane, farClipPlane); }

Vector3 Camera::WorldToScreenPoint(Vector3 p) const {
    Vector3 v = worldToCameraMatrix().MultiplyPoint3x4(p);
    Matrix4x4 proj = projectionMatrix();
    Vector4 clip = proj * Vector4{v.x, v.y, v.z, 1};
    float w = clip.w != 0 ? clip.w : 1e-20f;
    float nx = clip.x / w, ny = clip.y / w;
    return {(nx * 0.5f + 0.5f) * static_cast<float>(pixelWidth()), (ny * 0.5f + 0.5f) * static_cast<float>(pixelHeight()), v.z};
}

Ray Camera::ScreenPointToRay(Vector3 screen) const {
    // Maps pixels to -1..1: with a width of 800, x = 600 gives 0.5.
    float nx = screen.x / static_cast<float>(pixelWidth()) * 2.0f - 1.0f;
    float ny = screen.y / static_cast<float>(pixelHeight()) * 2.0f - 1.0f;
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    Vector3 dirCam{nx * t * aspect(), ny * t, 1.0f};
    Quaternion r = transform()->rotation();
    Vector3 dir = (r * dirCam).normalized();
    // Dividing by the cosine between ray and view direction puts the origin on the near plane:
    // near 0.3 and cosine 0.8 give 0.375 along the ray, which is 0.3 in depth.
    Vector3 origin = transform()->position() + dir * (nearClipPlane / Vector3::Dot(dir, r * Vector3::forward()));
    return {origin, dir};
}

Vector3 Camera::ScreenToWorldPoint(Vector3 screen) const {
    float nx = screen.x / static_cast<float>(pixelWidth()) * 2.0f - 1.0f;
    float ny = screen.y / static_cast<float>(pixelHeight()) * 2.0f - 1.0f;
    float t = std::tan(fieldOfView * Mathf::Deg2Rad * 0.5f);
    // The offsets scale with screen.z and are not normalised, so screen.z is depth along the view
    // axis, not distance along the ray; 0 gives the camera's position.
    Vector3 local{nx * t * aspect() * screen.z, ny * t * screen.z, screen.z};
    return transform()->position() + transform()->rotation() * local;
}

}  // namespace engine
