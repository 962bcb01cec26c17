// engine/tween/tween.h — the tween engine.
//
// A tween changes one value over time: a transform's position, scale or rotation, a canvas
// group's alpha, a material's colour property, or any float / int / Vector3 / Color through a
// getter and a setter. Each tween has a target (the object it is killed by) and an optional
// string id, a duration, an ease (default: out-quad), a start delay, loops (restart or
// back-and-forth), scaled or unscaled time, and update and completion callbacks.
//
// Rules:
//   - The start value is read when the tween starts (after its delay); the end value is
//     fixed when the tween is made.
//   - Killing (by target, by id, or through the handle) never completes a tween: the value
//     stays where the tween left it and OnComplete is not called.
//   - A tween whose target or link is destroyed is dropped without a call.
//   - IsTweening(target) counts paused tweens too.
//   - Tweens step in creation order in frame step 6; a tween made while stepping starts next
//     frame. The final step lands exactly on the end value (or the start, for an even number
//     of back-and-forth loops).
//
// Tween is a small handle (engine, slot, generation); a handle to an ended tween is inert.
// TweenEngine is owned by the Engine; game code uses the Tweens facade.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/object.h"
#include "engine/math/quaternion.h"

namespace engine {

class Transform;
class Material;
class CanvasGroup;
class TweenEngine;

enum class Ease {
    Linear,
    InSine,
    OutSine,
    InOutSine,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
    InBounce,
    OutBounce,
    InOutBounce,
};
// The eased fraction of `t` in [0, 1].
float EaseValue(Ease ease, float t);
inline constexpr Ease kDefaultEase = Ease::OutQuad;

enum class LoopType { Restart, Yoyo };
// Fast: the shortest way; FastBeyond360: Euler angles interpolated the whole way (a full turn
// to (0, 360, 0) really turns once).
enum class RotateMode { Fast, FastBeyond360 };

class Tween {
public:
    Tween() = default;

    // ---- settings (chainable; ignored on an ended tween) ----
    Tween& SetEase(Ease e);
    Tween& SetDelay(float seconds);
    // `loops` runs in all (-1: forever); Yoyo goes out and back on alternate runs.
    Tween& SetLoops(int loops, LoopType type = LoopType::Restart);
    Tween& SetId(std::string id);
    // True: unscaled time (runs while the time scale is 0).
    Tween& SetUpdate(bool unscaledTime);
    Tween& SetTarget(Object* target);
    // The tween is dropped when `owner` is destroyed (for getter/setter tweens on a field).
    Tween& SetLink(Object* owner);
    Tween& OnUpdate(std::function<void()> f);
    Tween& OnComplete(std::function<void()> f);

    // ---- control ----
    bool IsActive() const;   // alive: not completed, not killed
    bool IsPlaying() const;  // alive and not paused
    void Pause();
    void Play();
    // Ends the tween; with complete, jumps to the end value and calls OnComplete first.
    void Kill(bool complete = false);
    float Duration() const;
    float Elapsed() const;
    const std::string& Id() const;

    bool operator==(const Tween& o) const { return engine_ == o.engine_ && slot_ == o.slot_ && gen_ == o.gen_; }

    struct Data;  // the engine's record of one tween (internal)

private:
    friend class TweenEngine;
    Tween(TweenEngine* e, std::uint32_t slot, std::uint32_t gen) : engine_(e), slot_(slot), gen_(gen) {}
    Data* data() const;
    TweenEngine* engine_ = nullptr;
    std::uint32_t slot_ = 0, gen_ = 0;
};

class TweenEngine {
public:
    TweenEngine();
    ~TweenEngine();

    // ---- making tweens (raw; most code uses the Tweens facade) ----
    Tween Move(Transform* t, Vector3 end, float duration);
    Tween LocalMove(Transform* t, Vector3 end, float duration);
    Tween Scale(Transform* t, Vector3 end, float duration);
    Tween Rotate(Transform* t, Quaternion end, float duration);
    Tween LocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode);
    Tween Fade(CanvasGroup* g, float end, float duration);
    Tween Color(Material* m, engine::Color end, const std::string& property, float duration);
    Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
    Tween To(std::function<int()> get, std::function<void(int)> set, int end, float duration);
    Tween To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
    Tween To(std::function<engine::Color()> get, std::function<void(engine::Color)> set, engine::Color end, float duration);

    // ---- queries and kills ----
    int Kill(const Object* target, bool complete = false);
    int Kill(const std::string& id, bool complete = false);
    void KillAll();
    bool IsTweening(const Object* target) const;
    bool IsTweening(const std::string& id) const;
    int ActiveCount() const;
    // Every live tween on `target`, in creation order.
    std::vector<Tween> TweensOf(const Object* target) const;

    // Steps every live tween by this frame's time (frame step 6).
    void Step(double scaledDelta, double unscaledDelta);

private:
    friend class Tween;
    Tween Make(Tween::Data&& d);
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// ---- facade over the current engine ----
namespace Tweens {
Tween Move(Transform* t, Vector3 end, float duration);
Tween LocalMove(Transform* t, Vector3 end, float duration);
Tween Scale(Transform* t, Vector3 end, float duration);
Tween Scale(Transform* t, float end, float duration);
Tween Rotate(Transform* t, Vector3 endEuler, float duration);
Tween Rotate(Transform* t, Quaternion end, float duration);
Tween LocalRotate(Transform* t, Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
Tween Fade(CanvasGroup* g, float end, float duration);
Tween Color(Material* m, engine::Color end, const std::string& property, float duration);
Tween To(std::function<float()> get, std::function<void(float)> set, float end, float duration);
Tween To(std::function<int()> get, std::function<void(int)> set, int end, float duration);
Tween To(std::function<Vector3()> get, std::function<void(Vector3)> set, Vector3 end, float duration);
int Kill(const Object* target, bool complete = false);
int Kill(const std::string& id, bool complete = false);
bool IsTweening(const Object* target);
bool IsTweening(const std::string& id);
int ActiveCount();
}  // namespace Tweens

}  // namespace engine
