// engine/routine/routine.h — timed routines as C++20 coroutines.
//
// A Routine is a coroutine (a function returning Routine that uses co_await) started on a
// host component with host->StartCoroutine(routine). Starting runs it at once, within the
// starting call, up to its first wait; the frame loop resumes it once the wait is over, never
// in the frame the wait began. Waits:
//   co_await WaitForSeconds{s};          // s seconds of game time (scaled)
//   co_await WaitForSecondsRealtime{s};  // s seconds of unscaled time
//   co_await WaitForTween{tween};        // until the tween completes or is killed
//   co_await NextFrame{};                // the next frame
// A routine is dropped (its frame destroyed, nothing more runs) when its host is destroyed
// or switched off. An exception escaping a routine reaches the caller of Engine::Step (or of
// StartCoroutine when it escapes before the first wait).
//
// RoutineScheduler is owned by the Engine and holds every running routine.
#pragma once

#include <exception>
#include <functional>
#include <vector>

#include "engine/core/object.h"
#include "engine/routine/coroutine_compat.h"
#include "engine/tween/tween.h"

namespace engine {

class Component;

struct WaitForSeconds {
    float seconds;
};
struct WaitForSecondsRealtime {
    float seconds;
};
struct WaitForTween {
    Tween tween;
};
struct NextFrame {};

class Routine {
public:
    struct Wait {
        enum Kind { None, GameTime, RealTime, TweenDone, Frame } kind = None;
        double until = 0;
        Tween tween;
        std::int64_t frame = 0;  // the frame in which the wait began
    };

    struct promise_type {
        Wait wait;
        std::exception_ptr error;

        Routine get_return_object() { return Routine(co::coroutine_handle<promise_type>::from_promise(*this)); }
        co::suspend_always initial_suspend() noexcept { return {}; }
        co::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { error = std::current_exception(); }

        co::suspend_always await_transform(WaitForSeconds w);
        co::suspend_always await_transform(WaitForSecondsRealtime w);
        co::suspend_always await_transform(WaitForTween w);
        co::suspend_always await_transform(NextFrame);
    };
    using Handle = co::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = o.h_;
            o.h_ = nullptr;
        }
        return *this;
    }
    Routine(const Routine&) = delete;
    ~Routine() { Reset(); }

    bool valid() const { return static_cast<bool>(h_); }
    bool done() const { return !h_ || h_.done(); }
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

private:
    void Reset() {
        if (h_) h_.destroy();
        h_ = nullptr;
    }
    Handle h_;
};

class RoutineScheduler {
public:
    ~RoutineScheduler();

    // Runs `routine` now up to its first wait and keeps it, hosted by `host`.
    void Start(Component* host, Routine routine);
    // Drops every routine hosted by `host`.
    void StopAll(Component* host);
    // Drops every routine (scene load).
    void Clear();
    // Resumes every routine whose wait is over (frame step 5).
    void Step();
    std::size_t Count() const { return running_.size(); }

private:
    struct Entry {
        Ref<Component> host;
        const Component* hostKey;
        Routine::Handle handle;
    };
    // A routine executing right now (routines may start routines, so these nest).
    struct Executing {
        Routine::Handle handle;
        const Component* hostKey;
        bool stopped;  // stopped while executing: its frame is freed once it suspends
    };
    bool Ready(const Routine::Wait& w) const;
    // Resumes `h` hosted by `host`; false when it was stopped meanwhile (its frame is then freed).
    bool Resume(Routine::Handle h, const Component* host);
    static void Finish(Routine::Handle h);  // rethrows a stored exception after destroying
    std::vector<Entry> running_;
    std::vector<Executing> executing_;
    bool stepping_ = false;
};

}  // namespace engine
