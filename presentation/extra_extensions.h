// presentation/extra_extensions.h — pop effects on transforms and delayed calls.
//
// The three pops grow a transform's scale and let it settle back (on unscaled time, so they
// play while the game is paused); one also spins it once about its local vertical axis (on game
// time). A new pop, or any kill on the transform, cuts an earlier one short. Delay runs an
// action after some seconds of game time, hosted by a component (dropped with the host).
#pragma once

#include <functional>

#include "engine/core/game_object.h"
#include "engine/routine/routine.h"

namespace presentation {

class ExtraExtensions {
public:
    static void SizeUpAnimation(engine::Transform* button);           // to 1.2 and back
    static void SizeUpTransform(engine::Transform* button);           // to 1.4 and back
    static void SizeUpTransformAndRotate(engine::Transform* button);  // spin while popping to 1.8
    static void Delay(engine::Component* host, std::function<void()> method, float delay);
    static engine::Routine CallWithDelayRoutine(std::function<void()> method, float delay);

private:
    static void Pop(engine::Transform* button, float growTo, float growTime, float shrinkTime);
};

}  // namespace presentation
