// toolkit/owner_link.h — scoped connections that follow their owner when it moves.
//
// OwnerLink<Owner> is what a listener owner (a message, a value, an attempt) keeps for the
// engine::ScopedConnections made on it. The connections watch a small link on the heap that
// knows the owner's address. Moving the owner hands the link to the new object and updates the
// address, so a connection made before the move removes its listener from the object the
// listeners moved to (a std::vector of owners may grow while connections are out). The link
// ends with the owner, or when the owner is assigned over (its old listeners are gone then):
// from that moment its connections do nothing. A copy of an owner starts without a link, so
// connections stay with the object they were made on.
//
// The owner writes its own move constructor and move assignment and passes its address (see
// Message and Value); OwnerLink has no move of its own so that a forgotten one cannot compile
// into a silent copy. Main-thread code like the owners. Depends on scoped_connection.h.
#pragma once

#include <memory>
#include <utility>

#include "engine/events/scoped_connection.h"

namespace toolkit::detail {

template <class Owner>
class OwnerLink {
public:
    OwnerLink() = default;
    // A copy has no connections of its own yet.
    OwnerLink(const OwnerLink&) {}
    // The assigned-to owner's listeners are replaced: its connections end.
    OwnerLink& operator=(const OwnerLink&) {
        link_.reset();
        return *this;
    }
    OwnerLink(OwnerLink&&) = delete;
    OwnerLink& operator=(OwnerLink&&) = delete;

    // Takes over `from`'s connections for the owner at `owner` (a move constructor).
    OwnerLink(OwnerLink& from, Owner* owner) noexcept : link_(std::move(from.link_)) {
        if (link_) link_->owner = owner;
    }
    // Ends this owner's connections and takes over `from`'s (a move assignment).
    void TakeOver(OwnerLink& from, Owner* owner) noexcept {
        if (&from == this) return;
        link_ = std::move(from.link_);
        if (link_) link_->owner = owner;
    }

    // A connection that calls `remove(owner)` on whichever object owns the link at that time.
    template <class Remove>
    engine::ScopedConnection Connect(Owner* owner, Remove remove) {
        if (!link_) link_ = std::make_unique<Link>();
        link_->owner = owner;
        Link* link = link_.get();
        return engine::ScopedConnection(link->anchor, [link, remove = std::move(remove)] { remove(*link->owner); });
    }

private:
    struct Link {
        engine::ConnectionAnchor anchor;
        Owner* owner = nullptr;
    };
    std::unique_ptr<Link> link_;
};

}  // namespace toolkit::detail
