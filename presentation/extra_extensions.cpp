/*
 * Builds scale pops out of two chained tweens and runs delayed actions as coroutines on a host
 * component. The public pops differ in size and timing but share one order: check the transform,
 * kill its running tweens, then start new ones.
 */
#include "presentation/extra_extensions.h"

#include "engine/tween/tween.h"

namespace presentation {

using engine::Vector3;

void ExtraExtensions::Pop(engine::Transform* button, float growTo, float growTime, float shrinkTime) {
    engine::Ref<engine::Transform> target(button);
    engine::Tweens::Scale(button, Vector3{growTo, growTo, growTo}, growTime).SetUpdate(true).OnComplete([target, shrinkTime] {
        // The transform may be destroyed while it grows, so the shrink looks it up again through
        // the Ref. The shrink ends at scale 1, whatever the scale was before the pop.
        if (engine::Transform* t = target.get())
            engine::Tweens::Scale(t, Vector3::one(), shrinkTime).SetEase(engine::Ease::InSine).SetUpdate(true);
    });
}

void ExtraExtensions::SizeUpAnimation(engine::Transform* button) {
    if (engine::IsMissing(button)) return;
    engine::Tweens::Kill(button);
    Pop(button, 1.2f, 0.25f, 0.25f);
}

void ExtraExtensions::SizeUpTransform(engine::Transform* button) {
    if (engine::IsMissing(button)) return;
    engine::Tweens::Kill(button);
    Pop(button, 1.4f, 0.25f, 0.25f);
}

void ExtraExtensions::SizeUpTransformAndRotate(engine::Transform* button) {
    if (engine::IsMissing(button)) return;
    // The kill has to come before both tweens; after LocalRotate it would stop the spin as well.
    engine::Tweens::Kill(button);
    engine::Tweens::LocalRotate(button, Vector3{0, 360, 0}, 0.4f, engine::RotateMode::FastBeyond360);
    Pop(button, 1.8f, 0.4f, 0.4f);
}

void ExtraExtensions::Delay(engine::Component* host, std::function<void()> method, float delay) {
    if (engine::IsMissing(host)) return;
    host->StartCoroutine(CallWithDelayRoutine(std::move(method), delay));
}

engine::Routine ExtraExtensions::CallWithDelayRoutine(std::function<void()> method, float delay) {
    co_await engine::WaitForSeconds{delay};
    if (method) method();
}

}  // namespace presentation
