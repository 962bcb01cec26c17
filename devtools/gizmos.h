// devtools/gizmos.h — debug-only scene objects that show where things are.
//
// AddAxesGizmo puts under a transform three thin bars along its local x, y and z axes (red,
// green, blue), starting at its origin, so a developer sees the object's position and turn. The
// gizmo is one object ("Gizmo") holding the bars; it starts switched off, for the debug panel's
// gizmo switch to show. The bars carry no collider and sit on their own layer, so nothing in
// play finds or hits them. Depends on the engine's scene and mesh renderer.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace devtools {

// The layer of every gizmo object.
inline constexpr int kGizmoLayer = 30;

// Adds the axes gizmo, switched off, under `parent`: bars `length` long and `thickness` thick.
engine::GameObject* AddAxesGizmo(engine::Scene& scene, engine::Transform* parent, float length, float thickness);

}  // namespace devtools
