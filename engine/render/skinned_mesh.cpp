/*
 * Keeps blend shape names in a mesh and their weights in each renderer, matched by index alone.
 * Both weight accessors pass one check against the current mesh before touching the weights, which
 * are stored only as far as the highest index ever set.
 */
#include "engine/render/skinned_mesh.h"

#include <stdexcept>

#include "engine/core/log.h"

namespace engine {

// ---- Mesh ----------------------------------------------------------------------------------

const std::string& Mesh::GetBlendShapeName(int shapeIndex) const {
    if (shapeIndex < 0 || shapeIndex >= blendShapeCount())
        throw std::out_of_range("Mesh::GetBlendShapeName: index " + std::to_string(shapeIndex) + " is outside 0.." +
                                std::to_string(blendShapeCount() - 1) + ". Check blendShapeCount() first.");
    return blendShapes_[static_cast<std::size_t>(shapeIndex)];
}

int Mesh::GetBlendShapeIndex(const std::string& blendShapeName) const {
    // With duplicate names the first match wins; a later one can be reached only by its index.
    for (std::size_t i = 0; i < blendShapes_.size(); ++i)
        if (blendShapes_[i] == blendShapeName) return static_cast<int>(i);
    return -1;
}

int Mesh::AddBlendShape(std::string name) {
    blendShapes_.push_back(std::move(name));
    return blendShapeCount() - 1;
}

// ---- SkinnedMeshRenderer -------------------------------------------------------------------

bool SkinnedMeshRenderer::CheckIndex(int index, const char* operation) const {
    // Without a mesh the count is 0, so every index is refused.
    int count = sharedMesh ? sharedMesh->blendShapeCount() : 0;
    if (index >= 0 && index < count) return true;
    Debug::LogError(std::string("SkinnedMeshRenderer.") + operation + ": blend shape index " + std::to_string(index) +
                    " is out of range; the mesh has " + std::to_string(count) + " blend shapes.");
    return false;
}

float SkinnedMeshRenderer::GetBlendShapeWeight(int index) const {
    if (!CheckIndex(index, "GetBlendShapeWeight")) return 0.0f;
    auto i = static_cast<std::size_t>(index);
    return i < weights_.size() ? weights_[i] : 0.0f;
}

void SkinnedMeshRenderer::SetBlendShapeWeight(int index, float value) {
    if (!CheckIndex(index, "SetBlendShapeWeight")) return;
    auto i = static_cast<std::size_t>(index);
    // Grows on demand: setting index 3 on an empty list makes four entries, with 0 to 2 reading 0.
    // Nothing here trims the list when sharedMesh changes, so weights carry over by index to the
    // new mesh.
    if (weights_.size() <= i) weights_.resize(i + 1, 0.0f);
    weights_[i] = value;
}

}  // namespace engine
