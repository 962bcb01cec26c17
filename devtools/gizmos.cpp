/*
 * Builds a switched-off marker of three coloured bars under a given transform. One parent object
 * holds the bars, so switching that object shows or hides them together.
 */
#include "devtools/gizmos.h"

#include "engine/render/renderer.h"

namespace devtools {

engine::GameObject* AddAxesGizmo(engine::Scene& scene, engine::Transform* parent, float length, float thickness) {
    engine::GameObject* gizmo = scene.CreateGameObject("Gizmo", parent);
    gizmo->SetLayer(kGizmoLayer);
    struct Axis {
        const char* name;
        engine::Vector3 along;
        engine::Color color;
    };
    const Axis axes[3] = {{"Gizmo X", {1, 0, 0}, {0.95f, 0.22f, 0.20f, 1}},
                          {"Gizmo Y", {0, 1, 0}, {0.25f, 0.85f, 0.30f, 1}},
                          {"Gizmo Z", {0, 0, 1}, {0.22f, 0.45f, 0.98f, 1}}};
    for (const Axis& a : axes) {
        engine::GameObject* bar = scene.CreateGameObject(a.name, gizmo->transform());
        bar->SetLayer(kGizmoLayer);
        auto* r = bar->AddComponent<engine::MeshRenderer>();
        const engine::Vector3 across = engine::Vector3{thickness, thickness, thickness};
        // The centre lies half a length out and the size along the axis adds up to the full
        // length: with length 2 and thickness 0.1, the X bar is 2 by 0.1 by 0.1 around x = 1.
        r->parts.push_back({a.along * (length * 0.5f), across + a.along * (length - thickness)});
        r->bevel = 0;
        r->material()->SetColor("_BaseColor", a.color);
        r->material()->SetColor("_Color", a.color);
    }
    gizmo->SetActive(false);
    return gizmo;
}

}  // namespace devtools
