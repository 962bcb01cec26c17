/*
 * Runs coroutines as cooperative routines on the thread that calls Step. A co_await only records a
 * Wait in the promise and suspends; Step later polls that record through Ready and continues the
 * frame through Resume. Start and Step share Resume and Finish, so stopping and error delivery
 * work alike in both. Because a routine may start or stop routines while it runs, executing_ and
 * stepping_ put off freeing frames and erasing entries until no one is using them.
 */
#include "engine/routine/routine.h"

#include <algorithm>

#include "engine/core/engine.h"
#include "engine/core/game_object.h"

namespace engine {

namespace {
// Seconds compare with a small tolerance so a wait of 0.1 s is over after six 1/60 s frames,
// whatever the rounding of the accumulated clock.
constexpr double kTimeTolerance = 1e-6;
}

co::suspend_always Routine::promise_type::await_transform(WaitForSeconds w) {
    const Clock& c = Engine::Current().clock();
    // The deadline is absolute: at game time 2.0, a wait of 0.5 stores 2.5. Pausing or slowing the
    // game clock delays it without further bookkeeping.
    wait = {Wait::GameTime, c.time + w.seconds, {}, c.frameCount};
    return {};
}
co::suspend_always Routine::promise_type::await_transform(WaitForSecondsRealtime w) {
    const Clock& c = Engine::Current().clock();
    wait = {Wait::RealTime, c.unscaledTime + w.seconds, {}, c.frameCount};
    return {};
}
co::suspend_always Routine::promise_type::await_transform(WaitForTween w) {
    wait = {Wait::TweenDone, 0, w.tween, Engine::Current().clock().frameCount};
    return {};
}
co::suspend_always Routine::promise_type::await_transform(NextFrame) {
    wait = {Wait::Frame, 0, {}, Engine::Current().clock().frameCount};
    return {};
}

RoutineScheduler::~RoutineScheduler() { Clear(); }

void RoutineScheduler::Finish(Routine::Handle h) {
    // The exception pointer lives in the promise, which is part of the frame, so it is copied out
    // before destroy().
    std::exception_ptr e = h.promise().error;
    h.destroy();
    if (e) std::rethrow_exception(e);
}

bool RoutineScheduler::Resume(Routine::Handle h, const Component* host) {
    executing_.push_back({h, host, false});
    h.resume();  // an escaping exception is kept in the promise, never thrown here
    // Read through back() again, since a nested Start may have reallocated executing_. Nested
    // calls pop what they push, so the last element is this routine's own.
    bool stopped = executing_.back().stopped;
    executing_.pop_back();
    if (stopped) h.destroy();
    return !stopped;
}

void RoutineScheduler::Start(Component* host, Routine routine) {
    if (!routine.valid()) return;
    if (IsMissing(host)) throw std::logic_error("StartCoroutine on a missing component. Start routines on a live host.");
    // Until here a throw lets the Routine destructor free the frame; from here each path must
    // destroy the handle or store it.
    Routine::Handle h = routine.release();
    if (!host->gameObject() || !host->gameObject()->activeInHierarchy()) {
        // A switched-off host runs nothing.
        h.destroy();
        return;
    }
    // The first run may switch the host off or stop its routines: Resume then drops this one.
    if (!Resume(h, host)) return;
    if (h.done()) {
        Finish(h);
        return;
    }
    // When this happens inside Step, the entry lands beyond the range being walked and is first
    // looked at in the next Step.
    running_.push_back({Ref<Component>(host), host, h});
}

void RoutineScheduler::StopAll(Component* host) {
    for (Executing& x : executing_)
        if (x.hostKey == host) x.stopped = true;  // cannot free a frame that is executing
    for (auto& e : running_)
        if (e.hostKey == host && e.handle) {
            bool executing = std::any_of(executing_.begin(), executing_.end(), [&](const Executing& x) { return x.handle == e.handle; });
            // An executing frame is left for Resume to destroy; clearing the handle below keeps
            // Step from touching it again.
            if (!executing) e.handle.destroy();
            e.handle = nullptr;
        }
    // Step walks running_ by index, so during a step entries are only emptied, and Step erases
    // them at its end.
    if (!stepping_)
        running_.erase(std::remove_if(running_.begin(), running_.end(), [](const Entry& e) { return !e.handle; }), running_.end());
}

void RoutineScheduler::Clear() {
    for (Executing& x : executing_) x.stopped = true;
    for (auto& e : running_) {
        if (!e.handle) continue;
        bool executing = std::any_of(executing_.begin(), executing_.end(), [&](const Executing& x) { return x.handle == e.handle; });
        if (!executing) e.handle.destroy();
        e.handle = nullptr;
    }
    if (!stepping_) running_.clear();
}

bool RoutineScheduler::Ready(const Routine::Wait& w) const {
    const Clock& c = Engine::Current().clock();
    // Holds for all kinds: a wait begun in frame 10 is not ready before frame 11, even
    // WaitForSeconds{0}.
    if (c.frameCount <= w.frame) return false;
    switch (w.kind) {
        case Routine::Wait::None:
        case Routine::Wait::Frame: return true;
        case Routine::Wait::GameTime: return c.time + kTimeTolerance >= w.until;
        case Routine::Wait::RealTime: return c.unscaledTime + kTimeTolerance >= w.until;
        case Routine::Wait::TweenDone: return !w.tween.IsActive();
    }
    return true;
}

void RoutineScheduler::Step() {
    stepping_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{stepping_};
    // The count is fixed up front and entries are reached by index, because a resumed routine may
    // append to running_ and move its storage.
    std::size_t n = running_.size();
    std::exception_ptr failure;
    for (std::size_t i = 0; i < n; ++i) {
        Routine::Handle h = running_[i].handle;
        if (!h) continue;
        Component* host = running_[i].host.get();
        if (!host || !host->gameObject() || !host->gameObject()->activeInHierarchy()) {
            h.destroy();
            running_[i].handle = nullptr;
            continue;
        }
        if (!Ready(h.promise().wait)) continue;
        if (!Resume(h, running_[i].hostKey)) {
            running_[i].handle = nullptr;
            continue;
        }
        if (h.done()) {
            running_[i].handle = nullptr;
            try {
                Finish(h);
            } catch (...) {
                // The first exception is kept and rethrown after the cleanup, so one failing
                // routine does not cost the others their turn.
                if (!failure) failure = std::current_exception();
            }
        }
    }
    stepping_ = false;
    running_.erase(std::remove_if(running_.begin(), running_.end(), [](const Entry& e) { return !e.handle; }), running_.end());
    if (failure) std::rethrow_exception(failure);
}

}  // namespace engine
