// toolkit/component_helpers.h — short forms for common work on scene objects and components.
//
// `TransformExtensions`: show and hide (and null-safe forms), and setters of the local or world
// position, rotation, Euler angles and scale, whole or coordinate by coordinate. Each exists
// for a scene object and for a component (which stands for its scene object).
// `ComponentExtensions`: add a component only when the object has none of that type.
// `CameraExtensions`: the world point where a camera's ray through a screen point meets a plane.
// `ColorExtensions`: a colour from an HTML colour string. `DebugExtensions`: a console line
// shown in a colour ("<color=#RRGGBB>message</color>").
//
// Receivers are engine::Ref<engine::GameObject> or engine::Ref<engine::Component> (a raw
// pointer converts); pass a Ref that you keep to have a destroyed object read as missing. The
// `Safe` forms do nothing on a missing receiver. Every other operation expects a live receiver:
// a missing one raises the engine's checked engine::MissingReferenceError.
//
// In the coordinate forms each coordinate is a std::optional<float> (absent by default): the
// current vector is read once, the given coordinates replace theirs and the whole vector is
// written back in one assignment.
//
// State: none. Depends on engine/core (objects, transforms, log), engine/render (camera,
// colour strings). Main thread only.
#pragma once

#include <optional>
#include <string>

#include "engine/core/game_object.h"
#include "engine/core/log.h"
#include "engine/render/renderer.h"

namespace toolkit {

class TransformExtensions {
public:
    TransformExtensions() = delete;
    using GameObjectRef = engine::Ref<engine::GameObject>;
    using ComponentRef = engine::Ref<engine::Component>;
    using Coordinate = std::optional<float>;

    // ---- showing and hiding ----
    // Activates the scene object.
    static void Show(const GameObjectRef& gameObject);
    static void Show(const ComponentRef& component);
    // Deactivates the scene object.
    static void Hide(const GameObjectRef& gameObject);
    static void Hide(const ComponentRef& component);
    // Activates the scene object if it (and the component) exists; otherwise does nothing.
    static void SafeShow(const GameObjectRef& gameObject);
    static void SafeShow(const ComponentRef& component);
    // Deactivates the scene object if it (and the component) exists; otherwise does nothing.
    static void SafeHide(const GameObjectRef& gameObject);
    static void SafeHide(const ComponentRef& component);

    // ---- position ----
    // Sets the local position.
    static void SetLocalPosition(const GameObjectRef& gameObject, engine::Vector3 localPosition);
    static void SetLocalPosition(const ComponentRef& component, engine::Vector3 localPosition);
    // Replaces the given coordinates of the local position, keeping the others.
    static void SetLocalPosition(const GameObjectRef& gameObject, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
    static void SetLocalPosition(const ComponentRef& component, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
    // Sets the world position.
    static void SetPosition(const GameObjectRef& gameObject, engine::Vector3 position);
    static void SetPosition(const ComponentRef& component, engine::Vector3 position);
    // Replaces the given coordinates of the world position, keeping the others.
    static void SetPosition(const GameObjectRef& gameObject, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
    static void SetPosition(const ComponentRef& component, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});

    // ---- rotation ----
    // Sets the local rotation.
    static void SetLocalRotation(const GameObjectRef& gameObject, engine::Quaternion localRotation);
    static void SetLocalRotation(const ComponentRef& component, engine::Quaternion localRotation);
    // Sets the local rotation to the rotation of these Euler angles (degrees).
    static void SetLocalRotation(const GameObjectRef& gameObject, engine::Vector3 localEulerAngles);
    static void SetLocalRotation(const ComponentRef& component, engine::Vector3 localEulerAngles);
    // Sets the world rotation.
    static void SetRotation(const GameObjectRef& gameObject, engine::Quaternion rotation);
    static void SetRotation(const ComponentRef& component, engine::Quaternion rotation);
    // Sets the world rotation to the rotation of these Euler angles (degrees).
    static void SetRotation(const GameObjectRef& gameObject, engine::Vector3 eulerAngles);
    static void SetRotation(const ComponentRef& component, engine::Vector3 eulerAngles);

    // ---- Euler angles ----
    // Sets the world Euler angles (degrees).
    static void SetEulerAngles(const GameObjectRef& gameObject, engine::Vector3 eulerAngles);
    static void SetEulerAngles(const ComponentRef& component, engine::Vector3 eulerAngles);
    // Replaces the given world Euler angles, keeping the current value of each absent one.
    static void SetEulerAngles(const GameObjectRef& gameObject, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
    static void SetEulerAngles(const ComponentRef& component, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
    // Sets the local Euler angles (degrees).
    static void SetLocalEulerAngles(const GameObjectRef& gameObject, engine::Vector3 localEulerAngles);
    static void SetLocalEulerAngles(const ComponentRef& component, engine::Vector3 localEulerAngles);
    // Replaces the given local Euler angles, keeping the current value of each absent one.
    static void SetLocalEulerAngles(const GameObjectRef& gameObject, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
    static void SetLocalEulerAngles(const ComponentRef& component, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});

    // ---- scale ----
    // Sets the local scale.
    static void SetScale(const GameObjectRef& gameObject, engine::Vector3 scale);
    static void SetScale(const ComponentRef& component, engine::Vector3 scale);
    // Replaces the given coordinates of the local scale, keeping the others.
    static void SetScale(const GameObjectRef& gameObject, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
    static void SetScale(const ComponentRef& component, Coordinate x = {}, Coordinate y = {}, Coordinate z = {});
};

class ComponentExtensions {
public:
    ComponentExtensions() = delete;

    // The object's component of type T if it has one, otherwise a new T added to it.
    template <class T>
    static T* AddIfNotExists(const engine::Ref<engine::GameObject>& gameObject) {
        engine::GameObject& go = *gameObject;
        if (T* existing = go.GetComponent<T>()) return existing;
        return go.AddComponent<T>();
    }
    // The same on the component's scene object.
    template <class T>
    static T* AddIfNotExists(const engine::Ref<engine::Component>& component) {
        return AddIfNotExists<T>(engine::Ref<engine::GameObject>(component->gameObject()));
    }
};

class CameraExtensions {
public:
    CameraExtensions() = delete;

    // Where the camera's ray through `screenPosition` meets the plane of world depth `z`
    // (normal (0, 0, 1) through (0, 0, z)).
    static engine::Vector3 GetWorldPositionOnPlane(const engine::Ref<engine::Camera>& camera, engine::Vector3 screenPosition, float z);
    // Where that ray meets the plane through `inPoint` with normal `inNormal` (normalised
    // here; a normal of length 0.00001 or less counts as none). The point is returned also
    // behind the camera; a ray parallel to the plane gives the ray's origin.
    static engine::Vector3 GetWorldPositionOnPlane(const engine::Ref<engine::Camera>& camera, engine::Vector3 screenPosition,
                                                   engine::Vector3 inNormal, engine::Vector3 inPoint);
};

class ColorExtensions {
public:
    ColorExtensions() = delete;

    // Parses `hex` with the engine's HTML colour-string parser ("#RRGGBB", "#RGB", "#RRGGBBAA",
    // "#RGBA" or a colour name) into `color`; true on success, false (colour unchanged)
    // otherwise. `cp` only carries the operation and is not used.
    static bool TryGetColor(const engine::Ref<engine::Component>& cp, const std::string& hex, engine::Color& color);
};

class DebugExtensions {
public:
    DebugExtensions() = delete;

    // Writes "<color=#RRGGBB>" + message + "</color>" as one information line on the console
    // (channels clamped to 0..1, rounded to 0..255, upper-case hex). The receiver is not used.
    static void Log(const engine::Object* c, const std::string& message, engine::Color color);
    // The same for a receiver of any type.
    static void Log(const void* c, const std::string& message, engine::Color color);
    // The same with the console itself as receiver.
    static void Log(const engine::Log& c, const std::string& message, engine::Color color);

    // The line Log writes.
    static std::string ColoredMessage(const std::string& message, engine::Color color);
};

}  // namespace toolkit
