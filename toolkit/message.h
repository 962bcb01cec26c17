// toolkit/message.h — messages: typed broadcast points an object exposes to subscribers.
//
// Subscribers add listeners; the owner sends the message and every listener is called with
// the arguments, in the order added, once per time it was added.
//
//   Message<>              Send()                   also records LastCallTime
//   Message<T>             Send(arg)
//   Message<T, TV>         Send(arg1, arg2)
//   Message<T, TV, TK>     Send(arg1, arg2, arg3)
//
// A send works on the list as it was when the send began: listeners added, removed or cleared
// by a listener count from the next send. Message<> writes the game time before its
// listeners run (only when there is at least one), so a listener reads the time of the send
// that calls it. A listener's exception ends the send and reaches the caller; the listeners
// after it are not called in that send.
//
// Listeners and objects: a listener bound to an engine object (Callback::Bind on a component,
// Callback::For(owner, lambda)) holds that object's liveness handle, not the object; once the
// object is destroyed the listener is skipped and dropped at the next send, so a send never
// calls a destroyed object. Removal finds a listener by identity: the handle AddListener
// returned, the same bound pair or function, or the same named callable passed again; a
// temporary lambda is refused at compile time. AddScopedListener returns a ScopedConnection
// that removes the listener when it goes out of scope. The connection follows the message
// when it is moved (into a growing std::vector, say): it removes the listener from the object
// the listeners moved to. A copy has the same listeners, but its connections stay with the
// original; assigning over a message, or destroying it, ends its connections.
//
// State owned: the listener list (and, for Message<>, the last send time). The message keeps
// what its listeners capture alive until they are removed or cleared. Main-thread code;
// nothing is synchronised. A send allocates only to drop expired listeners.
//
// Depends on engine/events/callback_list.h, engine/events/scoped_connection.h and
// engine/core/time.h (game time).
#pragma once

#include <utility>

#include "engine/core/time.h"
#include "engine/events/callback_list.h"
#include "engine/events/scoped_connection.h"
#include "toolkit/owner_link.h"

namespace toolkit {

// ---------------------------------------------------------------------------------------------
// Message<T...>: one, two or three arguments; keeps no time.
// ---------------------------------------------------------------------------------------------
template <class... Args>
requires(sizeof...(Args) <= 3) class Message {
public:
    using Listener = engine::Callback<void(Args...)>;
    using ListenerList = engine::CallbackList<void(Args...)>;

    // No listeners.
    Message() = default;
    // A copy has the same listeners; scoped connections stay with the original.
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
    // A move takes the listeners and the scoped connections along; the moved-from message has
    // none. Assigning over a message ends its own scoped connections.
    Message(Message&& o) noexcept : callbacks(std::exchange(o.callbacks, ListenerList())), link(o.link, this) {}
    Message& operator=(Message&& o) noexcept {
        if (this != &o) {
            callbacks = std::exchange(o.callbacks, ListenerList());
            link.TakeOver(o.link, this);
        }
        return *this;
    }

    // Appends a listener; returns the handle that removes it again (a none listener changes
    // nothing).
    Listener AddListener(Listener callback) {
        callbacks += ListenerList(callback);
        return callback;
    }
    // Appends every entry of `run`, in order.
    void AddListener(const ListenerList& run) { callbacks += run; }
    // Appends a listener that is removed when the returned connection ends.
    engine::ScopedConnection AddScopedListener(Listener callback) {
        callbacks += ListenerList(callback);
        return link.Connect(this, [callback](auto& owner) { owner.RemoveListener(callback); });
    }
    // Removes the last occurrence of the listener (or run); otherwise does nothing.
    void RemoveListener(const Listener& callback) { callbacks -= ListenerList(callback); }
    void RemoveListener(const ListenerList& run) { callbacks -= run; }
    template <class F>
    requires engine::TemporaryCallable<F>
    void RemoveListener(F&&) = delete;  // a temporary names no listener: pass the handle kept
    // Removes every listener.
    void Clear() { callbacks = ListenerList(); }

    // Calls every listener with the arguments, in order; does nothing without listeners.
    void Send(Args... args) {
        callbacks = callbacks.WithoutExpired();
        if (callbacks.IsNone()) return;
        callbacks(args...);
    }

private:
    ListenerList callbacks;
    detail::OwnerLink<Message> link;
};

// ---------------------------------------------------------------------------------------------
// Message<>: no arguments; records the game time of the last send that reached a listener.
// ---------------------------------------------------------------------------------------------
template <>
class Message<> {
public:
    using Listener = engine::Callback<void()>;
    using ListenerList = engine::CallbackList<void()>;

    // No listeners, LastCallTime 0.
    Message() = default;
    // A copy has the same listeners and time; scoped connections stay with the original.
    Message(const Message&) = default;
    Message& operator=(const Message&) = default;
    // A move takes the listeners, the time and the scoped connections along; the moved-from
    // message has no listeners. Assigning over a message ends its own scoped connections.
    Message(Message&& o) noexcept : callbacks(std::exchange(o.callbacks, ListenerList())), callTime(o.callTime), link(o.link, this) {}
    Message& operator=(Message&& o) noexcept {
        if (this != &o) {
            callbacks = std::exchange(o.callbacks, ListenerList());
            callTime = o.callTime;
            link.TakeOver(o.link, this);
        }
        return *this;
    }

    // Appends a listener; returns the handle that removes it again (a none listener changes
    // nothing).
    Listener AddListener(Listener callback) {
        callbacks += ListenerList(callback);
        return callback;
    }
    // Appends every entry of `run`, in order.
    void AddListener(const ListenerList& run) { callbacks += run; }
    // Appends a listener that is removed when the returned connection ends.
    engine::ScopedConnection AddScopedListener(Listener callback) {
        callbacks += ListenerList(callback);
        return link.Connect(this, [callback](auto& owner) { owner.RemoveListener(callback); });
    }
    // Removes the last occurrence of the listener (or run); otherwise does nothing.
    void RemoveListener(const Listener& callback) { callbacks -= ListenerList(callback); }
    void RemoveListener(const ListenerList& run) { callbacks -= run; }
    template <class F>
    requires engine::TemporaryCallable<F>
    void RemoveListener(F&&) = delete;  // a temporary names no listener: pass the handle kept
    // Removes every listener; LastCallTime keeps its value.
    void Clear() { callbacks = ListenerList(); }

    // Records the game time, then calls every listener in order; without listeners does
    // nothing at all (the time is not written).
    void Send() {
        callbacks = callbacks.WithoutExpired();
        if (callbacks.IsNone()) return;
        callTime = engine::Time::time();
        callbacks();
    }

    // Game time of the last send that reached at least one listener (0 until then).
    float LastCallTime() const { return callTime; }

private:
    ListenerList callbacks;
    float callTime = 0;
    detail::OwnerLink<Message> link;
};

}  // namespace toolkit
