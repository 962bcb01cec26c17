// toolkit/renderer_helpers.h — material colours, material slots and blend shapes.
//
// `RendererExtensions` sets a material's colour by the usual property names ("_BaseColor"
// first, else "_Color") or by a given name or id, replaces one slot of a renderer's own
// material list, and finds, sets and reads blend-shape weights of a skinned mesh renderer by
// index or by name. The property ids of "_Color" and "_BaseColor" are fixed the first time
// they are asked for.
//
// Missing renderers (empty or destroyed) make the blend-shape operations do nothing (the
// getters return 0, the index lookup −1); so do indices outside 0..count−1 and names no blend
// shape has. The material operations and ChangeMaterial expect a live renderer (and the
// material operations a live material):
// a missing one raises the engine's checked engine::MissingReferenceError.
// ChangeMaterial logs "Renderer doesn't have a material at {0}" (with the index) for an index
// outside the list, negative ones included; a missing material (empty or destroyed) empties
// the slot. In every case the renderer gets its list back, unchanged unless the slot was set.
//
// State: the two property ids. Depends on engine/render (materials, renderers, skinned mesh
// renderers) and engine/core/log.h.
#pragma once

#include <string>

#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/skinned_mesh.h"

namespace toolkit {

class RendererExtensions {
public:
    RendererExtensions() = delete;
    using MaterialRef = engine::Ref<engine::Material>;
    using SkinnedMeshRendererRef = engine::Ref<engine::SkinnedMeshRenderer>;

    // ---- property ids ----
    // The engine's property id of "_Color".
    static int ColorProperty();
    // The engine's property id of "_BaseColor".
    static int BaseColorProperty();

    // ---- material colours ----
    // Sets "_BaseColor" if the material has it, otherwise "_Color" (which it then gains).
    static void SetColor(const MaterialRef& material, engine::Color color);
    // Sets the colour property `shaderProp` if the material has it; otherwise does nothing.
    static void SetColor(const MaterialRef& material, const std::string& shaderProp, engine::Color color);
    static void SetColor(const MaterialRef& material, int shaderProp, engine::Color color);

    // ---- material slots ----
    // Puts `material` in slot `materialIndex` of the renderer's own material list.
    static void ChangeMaterial(const engine::Ref<engine::Renderer>& renderer, const MaterialRef& material, int materialIndex = 0);

    // ---- blend shapes ----
    // Writes the index of the first blend shape of the shared mesh named `blendShapeName`
    // (exact, case-sensitive), or −1.
    static void GetBlendShapeIndex(const SkinnedMeshRendererRef& skinnedMeshRenderer, const std::string& blendShapeName,
                                   int& blendShapeIndex);
    // Sets the weight of blend shape `blendShapeIndex`, clamped to 0..100.
    static void SetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, int blendShapeIndex, float blendShapeWeight);
    // Sets the weight of the blend shape named `blendShapeName` as given, without clamping.
    static void SetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, const std::string& blendShapeName,
                                    float blendShapeWeight);
    // The weight of that blend shape, or 0.
    static float GetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, int blendShapeIndex);
    static float GetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, const std::string& blendShapeName);
};

}  // namespace toolkit
