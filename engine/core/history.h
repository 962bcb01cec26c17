// engine/core/history.h — listener lists and the history switch of the engine's services.
//
// The log, audio, haptics and analytics services tell listeners about everything they do, the
// moment it happens (the trace writer and the play log listen). They keep a history of it in
// memory only when asked: a game run keeps none, so its memory stays flat however long it
// plays; tests and tools that read what happened switch the history on. Owns the one
// process-wide default of that switch; depends on the standard library only.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>
#include <vector>

namespace engine {

// Services made while this is on keep their history (off unless a test program turns it on).
void SetServicesKeepHistory(bool on);
bool ServicesKeepHistory();

// An ordered list of listeners of one event type; each is removed by the id Add returned.
template <class Event>
class ListenerList {
public:
    using Listener = std::function<void(const Event&)>;
    // Adds `l` after the others; returns its id (never 0).
    int Add(Listener l) {
        list_.emplace_back(++last_, std::move(l));
        return last_;
    }
    // Removes the listener with `id` (no effect for 0 or an unknown id).
    void Remove(int id) {
        for (std::size_t i = 0; i < list_.size(); ++i)
            if (list_[i].first == id) {
                list_.erase(list_.begin() + static_cast<std::ptrdiff_t>(i));
                return;
            }
    }
    // Calls every listener in order (one added or removed meanwhile may be skipped).
    void Notify(const Event& e) const {
        for (std::size_t i = 0; i < list_.size(); ++i) {
            Listener l = list_[i].second;
            l(e);
        }
    }

private:
    std::vector<std::pair<int, Listener>> list_;
    int last_ = 0;
};

}  // namespace engine
