// toolkit/activity.h — activities: named on/off states that others ask to start or stop.
//
// An activity is either inactive (its starting state) or active. Its start and stop tryers
// approve a change: they are asked one by one in the order they were combined, and the first
// refusal ends the asking. Start and stop listeners are told after every start and stop; the
// state flag is already changed when they run. The game time of the last start (stop) is
// written after the listeners ran, and only when there was at least one listener.
//
//   Activity<>   carries no data; TryStart/ForceStart take `bypassState`, which lets an
//                active activity start again.
//   Activity<T>  carries a `Parameter` handed over by each start and seen by the tryers (the
//                new parameter for a start, the current one for a stop). An active
//                Activity<T> never starts again; a stop leaves the parameter as it was.
//
// State owned: the four callback lists, the active flag, the two time stamps (and the
// parameter). Nothing is logged except the warning of a TryStart without start tryers.
//
// Threads: everything is main-thread code except the listener registration
// (Add/RemoveStartListener, Add/RemoveStopListener), which may run on any thread at once:
// each replaces the listener list by an atomic compare-and-swap, retried until no other
// thread changed the list in between, so no registration is lost. Starts and stops read the
// listener lists atomically.
//
// Tryers and listeners follow the callback-list rules: one bound to an engine object is
// skipped once the object is destroyed and dropped at the next start or stop (an activity
// whose start tryers have all expired has no start tryer); removal by identity (the handle
// returned, the same bound pair, function or named callable; a temporary lambda is refused at
// compile time); AddScopedStartListener / AddScopedStopListener remove their listener at the
// end of a scope. The connection follows the activity when it is moved (into a growing
// std::vector, say); moving an activity is main-thread work, like its tryers.
//
// Errors: an exception from a tryer reaches the caller with state and times unchanged; one
// from a listener reaches the caller after the state flag changed, without the time written
// and without calling the listeners after it.
//
// Depends on engine/events/callback_list.h (callables with identity, immutable lists),
// engine/core/time.h (game time) and engine/core/log.h (console warning).
#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

#include "engine/core/time.h"
#include "engine/events/callback_list.h"
#include "engine/events/scoped_connection.h"
#include "toolkit/owner_link.h"

namespace toolkit {

// A tryer of a start, stop or attempt without arguments: true when it may happen.
using TryerDelegate = engine::Callback<bool()>;

namespace detail {

// The warning logged when TryStart finds no start tryers.
inline constexpr const char* kActivityNoTryerWarning =
    "[Activity] - You tried to start an activity which has no tryer (if no one checks if the "
    "activity can start, it won't start).";

// Writes kActivityNoTryerWarning to the console at warning level.
void LogActivityWithoutTryer();

// A callback list that several threads may read and replace at once.
// Load() and CompareExchange() are atomic with respect to each other; the cell's tiny lock
// only guards the copy of one shared pointer (no callback ever runs, and nothing is
// allocated or freed, while it is held). Add and Remove compute the new list outside the lock
// and publish it with a compare-and-swap, retrying on a fresh snapshot when another thread won.
template <class Sig>
class AtomicCallbackList {
public:
    using List = engine::CallbackList<Sig>;
    using Shared = typename List::Shared;

    AtomicCallbackList() = default;
    AtomicCallbackList(const AtomicCallbackList& other) : shared_(other.LoadShared()) {}
    AtomicCallbackList& operator=(const AtomicCallbackList& other) {
        if (this != &other) Store(other.LoadShared());
        return *this;
    }

    // The list as it is now (none when empty).
    List Load() const { return List(LoadShared()); }

    // Appends `b`'s entries; appending none changes nothing.
    void Add(const List& b) {
        Update([&b](const List& a) { return List::Combine(a, b); });
    }
    // Takes out the last contiguous occurrence of `b`'s entries; otherwise does nothing.
    void Remove(const List& b) {
        Update([&b](const List& a) { return List::Remove(a, b); });
    }
    // The list as it is now, after dropping the entries whose engine object was destroyed.
    List LoadLive() {
        List now = Load();
        if (!now.HasExpired()) return now;
        Update([](const List& a) { return a.WithoutExpired(); });
        return Load().WithoutExpired();
    }

private:
    // Replaces the list by change(list), retried until no other thread replaced it meanwhile.
    template <class Change>
    void Update(Change change) {
        Shared expected = LoadShared();
        for (;;) {
            List next = change(List(expected));
            if (next.Share() == expected) return;  // nothing to change in this snapshot
            if (CompareExchange(expected, next.Share())) return;
            std::this_thread::yield();  // another thread won: try again on its list
        }
    }

    void Lock() const {
        while (locked_.exchange(true, std::memory_order_acquire)) {
            while (locked_.load(std::memory_order_relaxed)) std::this_thread::yield();
        }
    }
    void Unlock() const { locked_.store(false, std::memory_order_release); }

    Shared LoadShared() const {
        Lock();
        Shared copy = shared_;
        Unlock();
        return copy;
    }
    void Store(Shared desired) {
        Lock();
        shared_.swap(desired);
        Unlock();  // the old list is released here, outside the lock
    }
    // If the list is still `expected`, installs `desired` and returns true; otherwise loads
    // the current list into `expected` and returns false.
    bool CompareExchange(Shared& expected, Shared desired) {
        Lock();
        if (shared_ == expected) {
            shared_.swap(desired);
            Unlock();
            return true;
        }
        Shared current = shared_;
        Unlock();
        expected.swap(current);
        return false;
    }

    mutable std::atomic<bool> locked_{false};
    Shared shared_;
};

// What both forms of activity share: the on/off state and its times, the start and stop tryer
// lists (`TryerSig` is what a tryer is asked), the start and stop listener lists, and the
// notification of a start or a stop.
template <class TryerSig>
class ActivityCore {
public:
    using TryerList = engine::CallbackList<TryerSig>;
    using Listener = engine::Callback<void()>;
    using ListenerList = engine::CallbackList<void()>;

    ActivityCore() = default;
    // A copy has the same state, tryers and listeners; scoped connections stay with the original.
    ActivityCore(const ActivityCore&) = default;
    ActivityCore& operator=(const ActivityCore&) = default;
    // A move takes the state, the tryers, the listeners and the scoped connections along; the
    // moved-from activity has no tryers and no listeners. Assigning over an activity ends its
    // own scoped connections.
    ActivityCore(ActivityCore&& o) noexcept
        : lastStartTime(o.lastStartTime),
          lastEndTime(o.lastEndTime),
          StartTryers(std::exchange(o.StartTryers, TryerList())),
          StopTryers(std::exchange(o.StopTryers, TryerList())),
          StartCallbacks(o.StartCallbacks),
          StopCallbacks(o.StopCallbacks),
          isActive(o.isActive),
          link(o.link, this) {
        o.StartCallbacks = AtomicCallbackList<void()>();
        o.StopCallbacks = AtomicCallbackList<void()>();
    }
    ActivityCore& operator=(ActivityCore&& o) noexcept {
        if (this != &o) {
            lastStartTime = o.lastStartTime;
            lastEndTime = o.lastEndTime;
            StartTryers = std::exchange(o.StartTryers, TryerList());
            StopTryers = std::exchange(o.StopTryers, TryerList());
            StartCallbacks = o.StartCallbacks;
            StopCallbacks = o.StopCallbacks;
            o.StartCallbacks = AtomicCallbackList<void()>();
            o.StopCallbacks = AtomicCallbackList<void()>();
            isActive = o.isActive;
            link.TakeOver(o.link, this);
        }
        return *this;
    }

    // ---- state ----
    // Whether the activity is running.
    bool IsActive() const { return isActive; }
    // Game time written after the start listeners of the last start ran (0 until then).
    float LastStartTime() const { return lastStartTime; }
    // Game time written after the stop listeners of the last stop ran (0 until then).
    float LastEndTime() const { return lastEndTime; }

    // ---- tryers (main thread) ----
    // Replaces the whole start tryer list; TryerList{} (none) removes every start tryer.
    void SetStartTryer(TryerList tryer) { StartTryers = std::move(tryer); }
    void SetStartTryer(engine::Callback<TryerSig> tryer) { SetStartTryer(TryerList(std::move(tryer))); }
    // Replaces the whole stop tryer list; TryerList{} (none) removes every stop tryer.
    void SetStopTryer(TryerList tryer) { StopTryers = std::move(tryer); }
    void SetStopTryer(engine::Callback<TryerSig> tryer) { SetStopTryer(TryerList(std::move(tryer))); }

    // ---- listeners (any thread) ----
    // Appends a start listener; returns the handle that removes it again.
    Listener AddStartListener(Listener listener) {
        StartCallbacks.Add(ListenerList(listener));
        return listener;
    }
    // Appends every entry of `listeners` as one run.
    void AddStartListener(const ListenerList& listeners) { StartCallbacks.Add(listeners); }
    // Removes the last occurrence of the start listener (or run); otherwise does nothing.
    void RemoveStartListener(const Listener& listener) { StartCallbacks.Remove(ListenerList(listener)); }
    void RemoveStartListener(const ListenerList& listeners) { StartCallbacks.Remove(listeners); }
    template <class F>
    requires engine::TemporaryCallable<F>
    void RemoveStartListener(F&&) = delete;  // a temporary names no listener: pass the handle kept
    // Appends a start listener that is removed when the returned connection ends.
    engine::ScopedConnection AddScopedStartListener(Listener listener) {
        StartCallbacks.Add(ListenerList(listener));
        return link.Connect(this, [listener](ActivityCore& owner) { owner.RemoveStartListener(listener); });
    }
    // Appends a stop listener; returns the handle that removes it again.
    Listener AddStopListener(Listener listener) {
        StopCallbacks.Add(ListenerList(listener));
        return listener;
    }
    // Appends every entry of `listeners` as one run.
    void AddStopListener(const ListenerList& listeners) { StopCallbacks.Add(listeners); }
    // Removes the last occurrence of the stop listener (or run); otherwise does nothing.
    void RemoveStopListener(const Listener& listener) { StopCallbacks.Remove(ListenerList(listener)); }
    void RemoveStopListener(const ListenerList& listeners) { StopCallbacks.Remove(listeners); }
    template <class F>
    requires engine::TemporaryCallable<F>
    void RemoveStopListener(F&&) = delete;  // a temporary names no listener: pass the handle kept
    // Appends a stop listener that is removed when the returned connection ends.
    engine::ScopedConnection AddScopedStopListener(Listener listener) {
        StopCallbacks.Add(ListenerList(listener));
        return link.Connect(this, [listener](ActivityCore& owner) { owner.RemoveStopListener(listener); });
    }

protected:
    // The flag changes first, so a listener already sees the new state and the old time.
    void NotifyStart() {
        isActive = true;
        const ListenerList listeners = StartCallbacks.LoadLive();
        if (listeners.IsNone()) return;
        listeners();
        lastStartTime = engine::Time::time();
    }
    void NotifyStop() {
        isActive = false;
        const ListenerList listeners = StopCallbacks.LoadLive();
        if (listeners.IsNone()) return;
        listeners();
        lastEndTime = engine::Time::time();
    }

    float lastStartTime = 0;
    float lastEndTime = 0;
    TryerList StartTryers;
    TryerList StopTryers;
    AtomicCallbackList<void()> StartCallbacks;
    AtomicCallbackList<void()> StopCallbacks;
    bool isActive = false;
    OwnerLink<ActivityCore> link;
};

}  // namespace detail

template <class T = void>
class Activity;

// ---------------------------------------------------------------------------------------------
// Activity<>: an on/off state without data.
// ---------------------------------------------------------------------------------------------
template <>
class Activity<void> : public detail::ActivityCore<bool()> {
public:
    using Tryer = TryerDelegate;

    // Inactive, no tryers, no listeners, both times 0.
    Activity() = default;

    // ---- starting and stopping (main thread) ----
    // Starts when inactive (or when `bypassState`) and every start tryer agrees; true when it
    // started. Without start tryers it logs a warning and returns false.
    bool TryStart(bool bypassState = false);
    // Starts without asking when inactive (or when `bypassState`); otherwise does nothing.
    void ForceStart(bool bypassState = false);
    // Stops when active and every stop tryer agrees; false (and nothing logged) without stop
    // tryers.
    bool TryStop();
    // Stops without asking when active; otherwise does nothing.
    void ForceStop();

private:
    bool CallStartApprovers() const;
    bool CallStopApprovers() const;
};

// ---------------------------------------------------------------------------------------------
// Activity<T>: an on/off state carrying the parameter of its current or last start.
// ---------------------------------------------------------------------------------------------
template <class T>
class Activity : public detail::ActivityCore<bool(T)> {
    using Core = detail::ActivityCore<bool(T)>;
    using Core::isActive;
    using Core::StartTryers;
    using Core::StopTryers;

public:
    // A tryer that sees the parameter: the new one for a start, the current one for a stop.
    using ActivityTryerDelegate = engine::Callback<bool(T)>;
    using Tryer = ActivityTryerDelegate;
    using typename Core::TryerList;

    // Inactive, no tryers, no listeners, both times 0, Parameter the default T.
    Activity() = default;

    // The parameter of the current or last start; the default T until the first start.
    const T& Parameter() const { return parameter; }

    // ---- starting and stopping (main thread) ----
    // Starts with `newParameter` when inactive and every start tryer agrees with it; true when
    // it started. Without start tryers it logs a warning and returns false. Does nothing and
    // returns false when already active (the parameter stays).
    bool TryStart(T newParameter) {
        if (isActive) return false;
        StartTryers = StartTryers.WithoutExpired();
        if (StartTryers.IsNone()) {
            detail::LogActivityWithoutTryer();
            return false;
        }
        if (!CallStartApprovers(newParameter)) return false;
        Start(std::move(newParameter));
        return true;
    }
    // Starts with `newParameter` without asking when inactive; otherwise does nothing.
    void ForceStart(T newParameter) {
        if (isActive) return;
        Start(std::move(newParameter));
    }
    // Stops when active and every stop tryer agrees with the current parameter; false (and
    // nothing logged) without stop tryers. The parameter stays as it was.
    bool TryStop() {
        StopTryers = StopTryers.WithoutExpired();
        if (!isActive || StopTryers.IsNone() || !CallStopApprovers(parameter)) return false;
        Stop();
        return true;
    }
    // Stops without asking when active; otherwise does nothing.
    void ForceStop() {
        if (isActive) Stop();
    }

private:
    // Asks each tryer of `tryers` in order; the first refusal ends the asking.
    static bool AskEach(const TryerList& tryers, const T& argument) {
        const TryerList snapshot = tryers;  // a tryer may replace the list while it is asked
        for (std::size_t i = 0; i < snapshot.Count(); ++i) {
            if (!snapshot[i].Expired() && !snapshot[i](argument)) return false;
        }
        return true;
    }
    bool CallStartApprovers(const T& newParameter) const { return AskEach(StartTryers, newParameter); }
    bool CallStopApprovers(const T& currentParameter) const { return AskEach(StopTryers, currentParameter); }

    void Start(T newParameter) {
        parameter = std::move(newParameter);
        this->NotifyStart();
    }
    void Stop() { this->NotifyStop(); }

    T parameter{};
};

}  // namespace toolkit
