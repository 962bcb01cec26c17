// engine/core/engine.h — the one engine context.
//
// An Engine owns every engine service: the scene and the template store, the clock, input,
// tweens, routines, physics, the settings store, audio, haptics, the analytics client, the
// log and the shared random source. Game code reaches them through small static facades
// (Time::time(), Tweens::Kill(target), Debug::Log(...)) which talk to Engine::Current().
// Each test makes its own Engine; nothing leaks between engines (the layers above keep their
// per-run state in the engine too, see Local). Constructing an Engine makes
// it current. Engines may be destroyed in any order: destroying the current engine makes the
// most recently created engine still alive current again (or none); destroying another one
// leaves the current engine as it is.
//
// Frame order (Step):
//   1. the clock advances (fixed 1/60 s headless unless told otherwise);
//   2. input: the platform's pointer and key state for this frame, then UI pointer events
//      (down, drag, up, exit, click) delivered by the event system;
//   3. Start of every active, enabled component that has not started (parents before
//      children, in creation order; components created during this step start too);
//   4. Update of every started, active, enabled component, in creation order;
//   5. timed routines whose wait is over (a wait never ends in the frame it began);
//   6. tweens, in creation order (tweens created while stepping start next frame);
//   7. LateUpdate;
//   8. render and GUI passes (the platform's renderer, then OnGUI of each component);
//   9. destroys that are due, then a requested scene load.
// Changes made while a list is walked are queued: new components, routines and tweens join
// the walk of the next frame; destroys take effect in step 9.
//
// Lifecycle of one component:
//   - Awake: once, when its object is first active in the hierarchy. During a scene build,
//     every Awake runs after the builder returns, in creation order (the "scene-start step");
//     an object created or copied at run time wakes at once (a copied hierarchy after the
//     whole copy is made, parents before children).
//   - OnEnable / OnDisable: each time it becomes active-and-enabled / stops being so.
//   - Start: once, before its first Update (frame step 3).
//   - Update, LateUpdate, OnGUI: each frame while active and enabled.
//   - OnDestroy: at frame step 9 of the frame it was destroyed in, children before parents.
//     From then on every Ref to it reads as missing; its routines and tweens are dropped.
//   - A scene load destroys every object of the scene (OnDestroy runs), kills every tween,
//     drops every routine, then builds the new scene and wakes it.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <typeinfo>

#include "engine/core/application.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"

namespace engine {

class Scene;
class TweenEngine;
class RoutineScheduler;
class SettingsStore;
class InputState;
class AudioSystem;
class HapticsSystem;
class AnalyticsClient;
class EventSystem;
class PhysicsWorld;
class GuiSystem;

struct ScreenInfo {
    int width = 1080;
    int height = 1920;
    float dpi = 440;
};

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The engine that facades talk to. Using a facade with no engine is a programming error.
    static Engine& Current();
    static bool HasCurrent();

    // ---- services ----
    Log& log() { return log_; }
    RandomSource& random() { return random_; }
    Clock& clock() { return clock_; }
    ApplicationInfo& application() { return app_; }
    ScreenInfo& screen() { return screen_; }
    Scene& scene() { return *scene_; }
    Scene& templates() { return *templates_; }
    TweenEngine& tweens() { return *tweens_; }
    RoutineScheduler& routines() { return *routines_; }
    SettingsStore& settings() { return *settings_; }
    InputState& input() { return *input_; }
    AudioSystem& audio() { return *audio_; }
    HapticsSystem& haptics() { return *haptics_; }
    AnalyticsClient& analytics() { return *analytics_; }
    EventSystem& eventSystem() { return *eventSystem_; }
    PhysicsWorld& physics() { return *physics_; }
    GuiSystem& gui() { return *gui_; }

    // Replaces the settings store or analytics client (the default ones live in memory).
    void SetSettingsStore(std::unique_ptr<SettingsStore> store);
    void SetAnalyticsClient(std::unique_ptr<AnalyticsClient> client);

    // ---- state of the layers above the engine ----
    // The engine's own object of type T (one per type), made by `make()` (a std::unique_ptr<T>)
    // on first use and destroyed with the engine, after its scene. Libraries keep what would
    // otherwise be global state here, so each engine (each test) starts afresh.
    template <class T, class Make>
    T& Local(Make make) {
        std::shared_ptr<void>& slot = locals_[std::type_index(typeid(T))];
        if (!slot) slot = std::shared_ptr<T>(make());
        return *static_cast<T*>(slot.get());
    }
    template <class T>
    T& Local() {
        return Local<T>([] { return std::make_unique<T>(); });
    }

    // ---- scenes ----
    using SceneBuilder = std::function<void(Scene&)>;
    // Registers the builder of build number `buildIndex`.
    void RegisterScene(int buildIndex, SceneBuilder builder);
    // Asks for scene `buildIndex`; it is built at the end of the current frame (step 9).
    void RequestSceneLoad(int buildIndex);
    // Replaces the scene now (outside a frame only): destroys the old one, builds and wakes.
    void LoadSceneNow(int buildIndex);
    int activeSceneIndex() const { return activeSceneIndex_; }
    int sceneLoadCount() const { return sceneLoads_; }

    // ---- frames ----
    // One frame of `unscaledDelta` seconds (the clock's fixed step when negative).
    void Step(double unscaledDelta = -1);
    bool inFrame() const { return inFrame_; }
    // Called in frame step 8, before the GUI pass (the window front end draws here).
    void SetRenderHook(std::function<void()> hook) { renderHook_ = std::move(hook); }
    // Called after each scene is built and woken.
    void SetSceneLoadedHook(std::function<void(int)> hook) { sceneLoadedHook_ = std::move(hook); }

private:
    void DoLoadScene(int buildIndex);

    Log log_;
    RandomSource random_;
    Clock clock_;
    ApplicationInfo app_;
    ScreenInfo screen_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AnalyticsClient> analytics_;
    std::unique_ptr<InputState> input_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<HapticsSystem> haptics_;
    std::unique_ptr<PhysicsWorld> physics_;
    std::unique_ptr<TweenEngine> tweens_;
    std::unique_ptr<RoutineScheduler> routines_;
    std::unique_ptr<EventSystem> eventSystem_;
    std::unique_ptr<GuiSystem> gui_;
    std::unique_ptr<Scene> templates_;
    std::unique_ptr<Scene> scene_;
    std::map<int, SceneBuilder> builders_;
    int activeSceneIndex_ = -1;
    int pendingScene_ = -1;
    int sceneLoads_ = 0;
    bool inFrame_ = false;
    std::function<void()> renderHook_;
    std::function<void(int)> sceneLoadedHook_;
    std::map<std::type_index, std::shared_ptr<void>> locals_;
};

}  // namespace engine
