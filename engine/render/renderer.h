// engine/render/renderer.h — things the renderer draws in the 3D world.
//
// MeshRenderer draws a mesh (a unit cube unless told otherwise) with its transform and its
// own materials; the first material is `material()`. A slot of the list may be empty (null,
// drawn with the default look); `material()` fills an empty first slot with a "Default" one. `sharedMaterials` is the same list (each
// renderer owns its copies). Camera: a perspective camera looking along its +z; the main
// camera is the first active camera tagged "MainCamera" (or the first camera at all).
// Screen points are pixels with the origin at the bottom left.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/game_object.h"
#include "engine/render/material.h"

namespace engine {

enum class MeshKind { Cube, Arrow, Quad };

class Renderer : public Component {
public:
    Renderer();
    Renderer(const Renderer& o);

    bool rendererEnabled() const { return enabled_; }
    void SetRendererEnabled(bool on) { enabled_ = on; }
    // The first of this renderer's own materials (made on first use).
    Material* material();
    const std::vector<std::unique_ptr<Material>>& materials() const { return materials_; }
    // Replaces the material list with copies of `list` (a null entry leaves its slot empty).
    void SetMaterials(const std::vector<Material*>& list);
    Material* AddMaterial(const std::string& name);

private:
    bool enabled_ = true;
    std::vector<std::unique_ptr<Material>> materials_;
};

// One box of a mesh made of boxes, in the renderer's local space.
struct BoxPart {
    Vector3 offset;
    Vector3 size{1, 1, 1};
};

class MeshRenderer : public Renderer {
public:
    MeshRenderer();
    // This kind in Scene::Tracked: every mesh renderer of a scene, without a search.
    static int TrackedKind();
    MeshKind mesh = MeshKind::Cube;
    // For cubes: the boxes that make the mesh (empty: one unit cube).
    std::vector<BoxPart> parts;
    // Bevel size for cubes, in units of the smallest side (0: a plain box).
    float bevel = 0.06f;
    // For cubes: the strength of a dark line drawn along the shape's edges, over the bevel's
    // shading (0: none, 1: full); a third of the bevel's band wide, at least a pixel and a half.
    float outline = 0;
};

struct Ray {
    Vector3 origin;
    Vector3 direction;  // unit length
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

class Camera : public Behaviour {
public:
    Camera();
    // This kind in Scene::Tracked: every camera of a scene, without a search.
    static int TrackedKind();
    float fieldOfView = 60.0f;  // vertical, degrees
    static constexpr float kDefaultNearClipPlane = 0.3f;
    float nearClipPlane = kDefaultNearClipPlane;
    float farClipPlane = 1000.0f;
    Color backgroundColor{0.8f, 0.85f, 0.9f, 1};

    // The first active, enabled camera tagged "MainCamera", else the first such camera at all
    // (in the order they were made); or null.
    static Camera* main();

    int pixelWidth() const;
    int pixelHeight() const;
    float aspect() const;
    Matrix4x4 worldToCameraMatrix() const;
    Matrix4x4 projectionMatrix() const;
    // World point to screen pixels (x, y) and distance in front of the camera (z).
    Vector3 WorldToScreenPoint(Vector3 p) const;
    // Ray from the camera through screen pixel (x, y).
    Ray ScreenPointToRay(Vector3 screen) const;
    // Point `screen.z` units in front of the camera through pixel (x, y).
    Vector3 ScreenToWorldPoint(Vector3 screen) const;
};

}  // namespace engine
