// engine/events/event.h — engine events: listener lists that UI elements and scenes raise.
//
// Event<A...> keeps two callback lists: persistent listeners (set when the scene is built)
// and run-time listeners (AddListener / RemoveListener). Invoke calls the persistent ones,
// then the run-time ones, each over the list as it was when the call began. An event with no
// listener does nothing. A listener bound to an engine object (Callback::Bind, Callback::For)
// is skipped once its object is destroyed and dropped at the next Invoke. Removal finds an
// entry by its identity (see callback_list.h): the handle AddListener returns, the same bound
// pair, function or named callable; a temporary lambda is refused at compile time.
// AddScopedListener returns a ScopedConnection that removes the listener at the end of its
// scope. Built on CallbackList.
#pragma once

#include "engine/events/callback_list.h"
#include "engine/events/scoped_connection.h"

namespace engine {

template <class... A>
class Event {
public:
    using Listener = Callback<void(A...)>;

    // Appends a run-time listener; returns the handle that removes it again.
    Listener AddListener(Listener l) {
        runtime_ += CallbackList<void(A...)>(l);
        return l;
    }
    // Appends a run-time listener that is removed when the returned connection ends.
    ScopedConnection AddScopedListener(Listener l) {
        runtime_ += CallbackList<void(A...)>(l);
        return ScopedConnection(anchor_, [this, l] { RemoveListener(l); });
    }
    // Removes the last occurrence of the listener; otherwise does nothing.
    void RemoveListener(const Listener& l) { runtime_ -= CallbackList<void(A...)>(l); }
    template <class F>
    requires TemporaryCallable<F>
    void RemoveListener(F&&) = delete;  // a temporary names no entry: pass the handle kept
    void RemoveAllListeners() { runtime_ = {}; }
    void AddPersistentListener(Listener l) { persistent_ += CallbackList<void(A...)>(std::move(l)); }
    int GetListenerCount() const { return static_cast<int>(persistent_.Count() + runtime_.Count()); }

    void Invoke(A... a) const {
        persistent_ = persistent_.WithoutExpired();
        runtime_ = runtime_.WithoutExpired();
        CallbackList<void(A...)> p = persistent_, r = runtime_;
        if (!p.IsNone()) p(a...);
        if (!r.IsNone()) r(a...);
    }

private:
    mutable CallbackList<void(A...)> persistent_, runtime_;
    ConnectionAnchor anchor_;
};

}  // namespace engine
