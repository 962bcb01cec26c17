// toolkit/attempt.h — attempts: one-shot "may this happen now?" checks with listeners.
//
// Try asks the attempt's tryer list; when it answers yes, the listeners carry the action out
// with the same arguments and the game time is recorded (only when there was at least one
// listener). Unlike an activity's approvers, every tryer of the list is called, in order, and
// the last one's answer decides.
//
//   Attempt<>        Try()
//   Attempt<T>       Try(arg)            tryers and listeners take (T)
//   Attempt<T, TV>   Try(arg1, arg2)     tryers and listeners take (T, TV)
//
// Tryers and listeners follow the callback-list rules: one bound to an engine object is
// skipped and dropped once the object is destroyed (an attempt whose tryers have all expired
// answers false); removal by identity (a temporary lambda is refused at compile time);
// AddScopedListener removes its listener at the end of a scope; the connection follows the
// attempt when it is moved (see toolkit/owner_link.h).
//
// State owned: the tryer list, the listener list and `LastExecutionTime`. Main-thread code;
// nothing is synchronised. An exception from a tryer or a listener ends Try and reaches the
// caller; the time is then not written.
//
// Depends on engine/events/callback_list.h and engine/core/time.h (game time).
#pragma once

#include <utility>

#include "engine/core/time.h"
#include "engine/events/callback_list.h"
#include "engine/events/scoped_connection.h"
#include "toolkit/owner_link.h"
#include "toolkit/activity.h"

namespace toolkit {

template <class... Args>
requires(sizeof...(Args) <= 2) class Attempt {
public:
    // The tryer type: TryerDelegate for Attempt<>, a tryer on the Try arguments otherwise.
    using GenericTryerDelegate = engine::Callback<bool(Args...)>;
    using TryerList = engine::CallbackList<bool(Args...)>;
    using Listener = engine::Callback<void(Args...)>;
    using ListenerList = engine::CallbackList<void(Args...)>;

    // No tryer, no listener, LastExecutionTime 0.
    Attempt() = default;
    // A copy has the same tryers and listeners; scoped connections stay with the original.
    Attempt(const Attempt&) = default;
    Attempt& operator=(const Attempt&) = default;
    // A move takes the tryers, the listeners, the time and the scoped connections along; the
    // moved-from attempt has none. Assigning over an attempt ends its own scoped connections.
    Attempt(Attempt&& o) noexcept
        : tryer(std::exchange(o.tryer, TryerList())),
          listeners(std::exchange(o.listeners, ListenerList())),
          lastExecutionTime(o.lastExecutionTime),
          link(o.link, this) {}
    Attempt& operator=(Attempt&& o) noexcept {
        if (this != &o) {
            tryer = std::exchange(o.tryer, TryerList());
            listeners = std::exchange(o.listeners, ListenerList());
            lastExecutionTime = o.lastExecutionTime;
            link.TakeOver(o.link, this);
        }
        return *this;
    }

    // Replaces the whole tryer list; TryerList{} (none) makes every Try answer false.
    void SetTryer(TryerList tryer) { this->tryer = std::move(tryer); }
    void SetTryer(GenericTryerDelegate tryer) { SetTryer(TryerList(std::move(tryer))); }

    // Appends a listener; returns the handle that removes it again.
    Listener AddListener(Listener listener) {
        listeners += ListenerList(listener);
        return listener;
    }
    void AddListener(const ListenerList& more) { listeners += more; }
    // Appends a listener that is removed when the returned connection ends.
    engine::ScopedConnection AddScopedListener(Listener listener) {
        listeners += ListenerList(listener);
        return link.Connect(this, [listener](Attempt& owner) { owner.RemoveListener(listener); });
    }
    // Removes the last occurrence of the listener (or run); otherwise does nothing.
    void RemoveListener(const Listener& listener) { listeners -= ListenerList(listener); }
    void RemoveListener(const ListenerList& run) { listeners -= run; }
    template <class F>
    requires engine::TemporaryCallable<F>
    void RemoveListener(F&&) = delete;  // a temporary names no listener: pass the handle kept

    // False without a tryer or when the last tryer says no; otherwise calls the listeners with
    // the arguments, records the time if there was any listener, and returns true.
    bool Try(Args... args) {
        tryer = tryer.WithoutExpired();
        if (tryer.IsNone()) return false;
        if (!tryer(args...)) return false;
        listeners = listeners.WithoutExpired();
        const ListenerList current = listeners;
        if (current.IsNone()) return true;
        current(args...);
        lastExecutionTime = engine::Time::time();
        return true;
    }

    // Game time of the last successful Try that had listeners (0 until then).
    float LastExecutionTime() const { return lastExecutionTime; }

private:
    TryerList tryer;
    ListenerList listeners;
    float lastExecutionTime = 0;
    detail::OwnerLink<Attempt> link;
};

}  // namespace toolkit
