// engine/events/scoped_connection.h — listener registrations that end with a scope.
//
// ScopedConnection removes one listener from the list it was added to when it goes out of
// scope (or on Disconnect), for code that is not an engine object and so cannot rely on a
// listener expiring with its object. It is move-only; Release() keeps the listener for good.
// If the event, message, value, activity or attempt that holds the listener is gone first,
// the connection does nothing: each of them carries a ConnectionAnchor whose life the
// connection watches.
//
// Owns the removal step only. Main-thread code like the lists it serves (an activity's
// listeners may be removed from any thread). Depends on the standard library only.
#pragma once

#include <functional>
#include <memory>
#include <utility>

namespace engine {

// Marks the life of a listener owner for the ScopedConnections made on it. A copy or a move
// of the owner gets its own anchor: connections stay with the object they were made on.
class ConnectionAnchor {
public:
    ConnectionAnchor() = default;
    ConnectionAnchor(const ConnectionAnchor&) {}
    ConnectionAnchor& operator=(const ConnectionAnchor&) { return *this; }

    // The weak end a connection keeps; made on first use.
    std::weak_ptr<const void> Watch() const {
        if (!alive_) alive_ = std::make_shared<const char>(0);
        return alive_;
    }

private:
    mutable std::shared_ptr<const char> alive_;
};

class [[nodiscard]] ScopedConnection {
public:
    ScopedConnection() = default;
    // Runs `remove` at the end of the scope while `anchor`'s owner still exists.
    ScopedConnection(const ConnectionAnchor& anchor, std::function<void()> remove) : source_(anchor.Watch()), remove_(std::move(remove)) {}
    ScopedConnection(ScopedConnection&& o) noexcept : source_(std::move(o.source_)), remove_(std::move(o.remove_)) { o.remove_ = nullptr; }
    ScopedConnection& operator=(ScopedConnection&& o) noexcept {
        if (this != &o) {
            Disconnect();
            source_ = std::move(o.source_);
            remove_ = std::move(o.remove_);
            o.remove_ = nullptr;
        }
        return *this;
    }
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
    ~ScopedConnection() { Disconnect(); }

    // Removes the listener now (once); nothing when the owner is gone or it was released.
    void Disconnect() {
        std::function<void()> remove = std::move(remove_);
        remove_ = nullptr;
        if (remove && !source_.expired()) remove();
    }
    // Leaves the listener registered for good.
    void Release() { remove_ = nullptr; }
    // Whether the connection will still remove a listener.
    bool Connected() const { return remove_ && !source_.expired(); }

private:
    std::weak_ptr<const void> source_;
    std::function<void()> remove_;
};

}  // namespace engine
