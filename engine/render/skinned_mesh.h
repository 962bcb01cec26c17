// engine/render/skinned_mesh.h — meshes with named blend shapes and the renderer that weights them.
//
// A Mesh is an engine object that lists its blend shapes by name, in the order they were
// added (names need not be unique). A SkinnedMeshRenderer draws a shared Mesh (`sharedMesh`,
// shared by every copy of the renderer) and owns one weight per blend shape of that mesh; a
// weight never set reads 0. Weights are stored as given (no clamping). An index outside
// 0..blendShapeCount−1 is a mistake in the calling code: the renderer logs an error naming the
// index and the count, and changes nothing (the getter then returns 0).
//
// State: a Mesh owns its blend-shape names; a SkinnedMeshRenderer owns its weights and shares
// its mesh. Depends on engine/render/renderer.h and engine/core/log.h.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/render/renderer.h"

namespace engine {

class Mesh : public Object {
public:
    Mesh() = default;
    explicit Mesh(std::string name) { SetName(std::move(name)); }

    // Number of blend shapes.
    int blendShapeCount() const { return static_cast<int>(blendShapes_.size()); }
    // Name of blend shape `shapeIndex`; raises std::out_of_range for an index outside the list.
    const std::string& GetBlendShapeName(int shapeIndex) const;
    // Index of the first blend shape named `blendShapeName` (exact, case-sensitive), or −1.
    int GetBlendShapeIndex(const std::string& blendShapeName) const;
    // Appends a blend shape and returns its index.
    int AddBlendShape(std::string name);

private:
    std::vector<std::string> blendShapes_;
};

class SkinnedMeshRenderer : public Renderer {
public:
    // The mesh drawn, shared with copies of this renderer (null: no mesh, no blend shapes).
    std::shared_ptr<Mesh> sharedMesh;

    // Weight of blend shape `index` (0 if never set); 0 with an error for an invalid index.
    float GetBlendShapeWeight(int index) const;
    // Sets the weight of blend shape `index` as given; an invalid index logs an error and
    // changes nothing.
    void SetBlendShapeWeight(int index, float value);

private:
    bool CheckIndex(int index, const char* operation) const;
    std::vector<float> weights_;
};

}  // namespace engine
