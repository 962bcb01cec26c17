/*
 * Recolours materials, swaps material slots and drives blend shapes on engine renderers. Colour
 * writes address the material by property name, so ids are first turned back into names.
 * Blend-shape calls by name resolve to an index and then pass the same bounds check as calls by
 * index. That check rests on a count that is zero without a shared mesh, so one rule covers a
 * missing mesh, an unknown name and a bad index.
 */
#include "toolkit/renderer_helpers.h"

#include <vector>

#include "engine/core/log.h"

namespace toolkit {

using engine::Color;
using engine::Material;
using engine::SkinnedMeshRenderer;

namespace {

const char* const kColorName = "_Color";
const char* const kBaseColorName = "_BaseColor";

// Counting a missing mesh as 0 also protects IndexOf, whose loop then never dereferences the null
// mesh.
int BlendShapeCount(const SkinnedMeshRenderer& r) { return r.sharedMesh ? r.sharedMesh->blendShapeCount() : 0; }

// The index of the first blend shape named `name`, or −1.
int IndexOf(const SkinnedMeshRenderer& r, const std::string& name) {
    const int count = BlendShapeCount(r);
    for (int i = 0; i < count; ++i)
        if (r.sharedMesh->GetBlendShapeName(i) == name) return i;
    return -1;
}

// Also rejects the -1 that IndexOf returns, so callers need no separate test for a name that was
// not found.
bool ValidIndex(const SkinnedMeshRenderer& r, int index) { return index >= 0 && index < BlendShapeCount(r); }

}  // namespace

// ---- property ids --------------------------------------------------------------------------

int RendererExtensions::ColorProperty() {
    // The static local is initialised on the first call only, so later calls skip the name lookup.
    static const int id = engine::PropertyToID(kColorName);
    return id;
}

int RendererExtensions::BaseColorProperty() {
    static const int id = engine::PropertyToID(kBaseColorName);
    return id;
}

// ---- material colours ----------------------------------------------------------------------

void RendererExtensions::SetColor(const MaterialRef& material, Color color) {
    Material& m = *material;
    const std::string& base = engine::PropertyName(BaseColorProperty());
    // The fallback name is not tested with HasProperty, so a material with neither property is
    // still written to.
    m.SetColor(m.HasProperty(base) ? base : engine::PropertyName(ColorProperty()), color);
}

void RendererExtensions::SetColor(const MaterialRef& material, const std::string& shaderProp, Color color) {
    Material& m = *material;
    // Tested first because writing a property the material lacks would add it.
    if (m.HasProperty(shaderProp)) m.SetColor(shaderProp, color);
}

void RendererExtensions::SetColor(const MaterialRef& material, int shaderProp, Color color) {
    Material& m = *material;
    const std::string& name = engine::PropertyName(shaderProp);
    // An id the engine never handed out has no name, and no material has that property.
    if (!name.empty() && m.HasProperty(name)) m.SetColor(name, color);
}

// ---- material slots ------------------------------------------------------------------------

void RendererExtensions::ChangeMaterial(const engine::Ref<engine::Renderer>& renderer, const MaterialRef& material, int materialIndex) {
    engine::Renderer& r = *renderer;
    // SetMaterials takes a whole list, so the current one is copied, one entry is changed and the
    // result is handed back. The raw pointers own nothing and are used only within this call.
    std::vector<Material*> list;
    list.reserve(r.materials().size());
    for (const auto& m : r.materials()) list.push_back(m.get());

    // The index is checked while still signed: -1 cast to size_t would become a huge position.
    // With two materials, 0 and 1 pass.
    if (materialIndex < 0 || materialIndex >= static_cast<int>(list.size())) {
        engine::Debug::LogError("Renderer doesn't have a material at " + std::to_string(materialIndex));
    } else {
        list[static_cast<std::size_t>(materialIndex)] = material.get();  // a missing material empties the slot
    }
    r.SetMaterials(list);
}

// ---- blend shapes --------------------------------------------------------------------------

void RendererExtensions::GetBlendShapeIndex(const SkinnedMeshRendererRef& skinnedMeshRenderer, const std::string& blendShapeName,
                                            int& blendShapeIndex) {
    const SkinnedMeshRenderer* r = skinnedMeshRenderer.get();
    // The output is written on both paths, so a value the caller left in it never survives.
    blendShapeIndex = r ? IndexOf(*r, blendShapeName) : -1;
}

void RendererExtensions::SetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, int blendShapeIndex,
                                             float blendShapeWeight) {
    SkinnedMeshRenderer* r = skinnedMeshRenderer.get();
    // The null test has to come first, because ValidIndex takes the renderer by reference.
    if (!r || !ValidIndex(*r, blendShapeIndex)) return;
    r->SetBlendShapeWeight(blendShapeIndex, engine::Mathf::Clamp(blendShapeWeight, 0.0f, 100.0f));
}

void RendererExtensions::SetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, const std::string& blendShapeName,
                                             float blendShapeWeight) {
    SkinnedMeshRenderer* r = skinnedMeshRenderer.get();
    if (!r) return;
    // The search compares names one by one on each call. Callers that look up the index once and
    // use the index overload avoid this, but their weights are then clamped.
    int index = IndexOf(*r, blendShapeName);
    if (ValidIndex(*r, index)) r->SetBlendShapeWeight(index, blendShapeWeight);
}

float RendererExtensions::GetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, int blendShapeIndex) {
    const SkinnedMeshRenderer* r = skinnedMeshRenderer.get();
    // A 0 can also be a real weight; GetBlendShapeIndex tells a missing shape apart from one at
    // rest.
    if (!r || !ValidIndex(*r, blendShapeIndex)) return 0.0f;
    return r->GetBlendShapeWeight(blendShapeIndex);
}

float RendererExtensions::GetBlendShapeWeight(const SkinnedMeshRendererRef& skinnedMeshRenderer, const std::string& blendShapeName) {
    const SkinnedMeshRenderer* r = skinnedMeshRenderer.get();
    if (!r) return 0.0f;
    int index = IndexOf(*r, blendShapeName);
    return ValidIndex(*r, index) ? r->GetBlendShapeWeight(index) : 0.0f;
}

}  // namespace toolkit
