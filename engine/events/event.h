// engine/events/event.h — engine events: listener lists that UI elements and scenes raise.
//
// Event<A...> keeps two callback lists: persistent listeners (set when the scene is built)
// and run-time listeners (AddListener / RemoveListener). Invoke calls the persistent ones,
// then the run-time ones, each over the list as it was when the call began. An event with no
// listener does nothing. Built on CallbackList.
#pragma once

#include "engine/events/callback_list.h"

namespace engine {

template <class... A>
class Event {
public:
    using Listener = Callback<void(A...)>;

    void AddListener(Listener l) { runtime_ += CallbackList<void(A...)>(std::move(l)); }
    void RemoveListener(const Listener& l) { runtime_ -= CallbackList<void(A...)>(l); }
    void RemoveAllListeners() { runtime_ = {}; }
    void AddPersistentListener(Listener l) { persistent_ += CallbackList<void(A...)>(std::move(l)); }
    int GetListenerCount() const { return static_cast<int>(persistent_.Count() + runtime_.Count()); }

    void Invoke(A... a) const {
        CallbackList<void(A...)> p = persistent_, r = runtime_;
        if (!p.IsNone()) p(a...);
        if (!r.IsNone()) r(a...);
    }

private:
    CallbackList<void(A...)> persistent_, runtime_;
};

}  // namespace engine
