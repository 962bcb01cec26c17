/*
 * Reports level starts, passes, failures and challenge starts to the current engine's analytics
 * client and echoes each to the debug log; it holds no state, so the order and number of reports
 * are up to the caller.
 */
#include "presentation/analytics.h"

#include <string>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/services/analytics_client.h"

namespace presentation {

void Analytics::SendLevelStart(int level) {
    engine::Engine::Current().analytics().LevelStarted(level);
    engine::Debug::Log("XXXLevelStarted" + std::to_string(level));
}

void Analytics::SendLevelComplete(int level, bool levelComplete) {
    if (levelComplete) {
        engine::Engine::Current().analytics().LevelCompleted(level);
        engine::Debug::Log("XXXLevelCompleted" + std::to_string(level));
    } else {
        engine::Engine::Current().analytics().LevelFailed(level);
        engine::Debug::Log("XXXLevelFailed" + std::to_string(level));
    }
}

void Analytics::SendChallengeStart(int level) {
    // Goes through the general event call, so the name is spelled here and again in the log line;
    // change both together.
    engine::Engine::Current().analytics().Event("XXXChallengeStart", level);
    engine::Debug::Log("XXXChallengeStart" + std::to_string(level));
}

}  // namespace presentation
