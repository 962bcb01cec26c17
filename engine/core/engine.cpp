/*
 * Owns the services and the active scene, and drives them one frame at a time. A new Engine
 * becomes the thread's current one, which the facades reach through Current(). Step makes its own
 * engine current for the frame and then puts the earlier one back. RequestSceneLoad leaves an
 * index that the end of Step picks up, while LoadSceneNow loads at once and is refused inside a
 * frame; both need the builder registered first.
 */
#include "engine/core/engine.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "engine/audio/audio.h"
#include "engine/core/scene.h"
#include "engine/input/input.h"
#include "engine/physics/physics_world.h"
#include "engine/routine/routine.h"
#include "engine/services/analytics_client.h"
#include "engine/services/haptics.h"
#include "engine/services/settings_store.h"
#include "engine/tween/tween.h"
#include "engine/ui/gui.h"
#include "engine/ui/ui.h"

namespace engine {

namespace {
thread_local Engine* current = nullptr;
// The engines alive on this thread, in the order they became current; the last one that is
// still alive becomes current again when the current one is destroyed.
thread_local std::vector<Engine*> stack;
}

Engine::Engine()
    : settings_(std::make_unique<MemorySettingsStore>()),
      analytics_(std::make_unique<AnalyticsClient>()),
      input_(std::make_unique<InputState>()),
      audio_(std::make_unique<AudioSystem>()),
      haptics_(std::make_unique<HapticsSystem>()),
      physics_(std::make_unique<PhysicsWorld>()),
      tweens_(std::make_unique<TweenEngine>()),
      routines_(std::make_unique<RoutineScheduler>()),
      eventSystem_(std::make_unique<EventSystem>()),
      gui_(std::make_unique<GuiSystem>()),
      templates_(std::make_unique<Scene>(false)),
      scene_(std::make_unique<Scene>(true)) {
    stack.push_back(this);
    current = this;
}

Engine::~Engine() {
    // The teardown runs with this engine current (OnDestroy may use the facades); afterwards
    // the engine that was current stays so, unless it is this one.
    Engine* before = current;
    current = this;
    scene_->DestroyAll();
    routines_->Clear();
    tweens_->KillAll();
    // Released here rather than as members, so that destructors run by this still find the engine
    // through Current().
    scene_.reset();
    templates_.reset();
    locals_.clear();
    stack.erase(std::remove(stack.begin(), stack.end(), this), stack.end());
    if (before != this) {
        current = before;
    } else {
        // With A created and then B, destroying B makes A current again.
        current = stack.empty() ? nullptr : stack.back();
    }
}

Engine& Engine::Current() {
    if (!current) throw std::logic_error("No engine. Create an engine::Engine before using engine facades.");
    return *current;
}

bool Engine::HasCurrent() { return current != nullptr; }

void Engine::SetSettingsStore(std::unique_ptr<SettingsStore> store) { settings_ = std::move(store); }
void Engine::SetAnalyticsClient(std::unique_ptr<AnalyticsClient> client) { analytics_ = std::move(client); }

void Engine::RegisterScene(int buildIndex, SceneBuilder builder) { builders_[buildIndex] = std::move(builder); }

void Engine::RequestSceneLoad(int buildIndex) {
    if (!builders_.count(buildIndex))
        throw std::logic_error("Scene " + std::to_string(buildIndex) + " is not registered. Call RegisterScene first.");
    // The last request wins: asking for 2 and then 3 in one frame loads 3.
    pendingScene_ = buildIndex;
}

void Engine::LoadSceneNow(int buildIndex) {
    if (inFrame_) throw std::logic_error("LoadSceneNow inside a frame. Use RequestSceneLoad (SceneManager::LoadScene).");
    if (!builders_.count(buildIndex))
        throw std::logic_error("Scene " + std::to_string(buildIndex) + " is not registered. Call RegisterScene first.");
    DoLoadScene(buildIndex);
}

void Engine::DoLoadScene(int buildIndex) {
    // Objects first: their OnDisable / OnDestroy may still make tweens and routines, and those
    // must not outlive the scene either.
    scene_->DestroyAll();
    routines_->Clear();
    tweens_->KillAll();
    eventSystem_->Reset();
    scene_ = std::make_unique<Scene>(true);
    // Set before the builder runs, so the builder already sees the new index.
    activeSceneIndex_ = buildIndex;
    ++sceneLoads_;
    scene_->BeginBuild();
    try {
        builders_.at(buildIndex)(*scene_);
    } catch (...) {
        // A failed build leaves an empty scene and passes the error on; the load hook is not
        // called.
        scene_->DestroyAll();
        routines_->Clear();
        tweens_->KillAll();
        scene_ = std::make_unique<Scene>(true);
        throw;
    }
    scene_->EndBuild();
    if (sceneLoadedHook_) sceneLoadedHook_(buildIndex);
}

void Engine::Step(double unscaledDelta) {
    if (inFrame_) throw std::logic_error("Engine::Step called from inside a frame.");
    // Clears the flag on exceptions too; otherwise one throwing frame would make every later Step
    // refuse to run.
    struct FrameGuard {
        bool& f;
        explicit FrameGuard(bool& x) : f(x) { f = true; }
        ~FrameGuard() { f = false; }
    } guard(inFrame_);
    Engine* saved = current;
    current = this;
    struct Restore {
        Engine* s;
        ~Restore() { current = s; }
    } restore{saved};

    // Any negative delta means one fixed step: -1 and -5 both pass clock_.fixedStep to the clock.
    clock_.fixedSteps = unscaledDelta < 0;
    clock_.Advance(unscaledDelta < 0 ? clock_.fixedStep : unscaledDelta);
    input_->BeginFrame();
    eventSystem_->Process();
    scene_->RunStarts();
    scene_->RunUpdates();
    routines_->Step();
    tweens_->Step(clock_.deltaTime, clock_.unscaledDeltaTime);
    // Late updates follow updates, routines and tweens, so they see what those changed in this
    // frame.
    scene_->RunLateUpdates();
    if (renderHook_) renderHook_();
    gui_->BeginFrame();
    scene_->RunGui();
    scene_->FlushDestroys(clock_.time);
    if (pendingScene_ >= 0) {
        int index = pendingScene_;
        // Emptied before the load, so a request made while the new scene is built survives until
        // the next Step.
        pendingScene_ = -1;
        // The frame counts as over from here, so the inFrame_ checks do not refuse calls made
        // during the load.
        inFrame_ = false;
        DoLoadScene(index);
    }
}

}  // namespace engine
