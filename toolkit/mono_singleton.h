// toolkit/mono_singleton.h — one shared instance of a component class per scene.
//
// A class X that derives from MonoSingleton<X> is reached anywhere as X::Instance(): the live
// instance in the slot, else the first active X that the scene search finds, else a new
// scene object named "T" carrying a new X. The slot reads as empty once its object is
// destroyed (for example by a scene load) or when it belongs to another engine's scene, so each
// scene finds its own instance. Each X has its own slot (a Ref to the instance). Main thread
// only. Depends on the engine's running scene, its scene search and Ref.
#pragma once

#include "engine/core/game_object.h"
#include "engine/core/scene.h"

namespace toolkit {

template <class T>
class MonoSingleton : public engine::Behaviour {
public:
    MonoSingleton() = default;

    // The shared instance; never null.
    static T* Instance() {
        // A live object counts only in the scene that runs now: with two engines in one
        // process (tests), the other engine's object is not this scene's instance.
        if (T* live = instance_.get(); live && live->gameObject()->scene() == &engine::RunningScene()) return live;
        instance_ = engine::Objects::FindObjectOfType<T>();
        if (!instance_.alive()) {
            engine::GameObject* go = engine::GameObject::Create("T");
            instance_ = go->AddComponent<T>();
        }
        return instance_.get();
    }

private:
    static inline engine::Ref<T> instance_;
};

}  // namespace toolkit
