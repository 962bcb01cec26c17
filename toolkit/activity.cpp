// toolkit/activity.cpp — Activity<> (the activity without a parameter) and the shared warning.
#include "toolkit/activity.h"

#include "engine/core/log.h"

namespace toolkit {

namespace detail {

void LogActivityWithoutTryer() { engine::Debug::LogWarning(kActivityNoTryerWarning); }

}  // namespace detail

namespace {

// Asks each tryer in order over the list as it was when the asking began; the first refusal
// ends the asking. None answers yes.
bool AskEach(const Activity<>::TryerList& tryers) {
    const Activity<>::TryerList snapshot = tryers;  // a tryer may replace the list while asked
    for (std::size_t i = 0; i < snapshot.Count(); ++i) {
        if (!snapshot[i].Expired() && !snapshot[i]()) return false;
    }
    return true;
}

}  // namespace

bool Activity<void>::CallStartApprovers() const { return AskEach(StartTryers); }
bool Activity<void>::CallStopApprovers() const { return AskEach(StopTryers); }

bool Activity<void>::TryStart(bool bypassState) {
    if (isActive && !bypassState) return false;
    StartTryers = StartTryers.WithoutExpired();
    if (StartTryers.IsNone()) {
        detail::LogActivityWithoutTryer();
        return false;
    }
    if (!CallStartApprovers()) return false;
    NotifyStart();
    return true;
}

void Activity<void>::ForceStart(bool bypassState) {
    if (isActive && !bypassState) return;
    NotifyStart();
}

bool Activity<void>::TryStop() {
    StopTryers = StopTryers.WithoutExpired();
    if (!isActive || StopTryers.IsNone() || !CallStopApprovers()) return false;
    NotifyStop();
    return true;
}

void Activity<void>::ForceStop() {
    if (isActive) NotifyStop();
}

}  // namespace toolkit
