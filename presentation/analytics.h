// presentation/analytics.h — level events for the analytics client.
//
// Each operation makes one analytics client call and then writes one console line: the
// literal directly followed by the level number ("XXXLevelStarted3").
#pragma once

#include "toolkit/mono_singleton.h"

namespace presentation {

class Analytics : public toolkit::MonoSingleton<Analytics> {
public:
    void SendLevelStart(int level);
    // levelComplete: true for a pass, false for a failure.
    void SendLevelComplete(int level, bool levelComplete);
    void SendChallengeStart(int level);
};

}  // namespace presentation
