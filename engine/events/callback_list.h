// engine/events/callback_list.h — immutable, ordered lists of callables of one signature.
//
// Callback<R(A...)> is one callable with an identity:
//   - Callback::Bind(obj, &T::Method): the same entry every time it is bound to the same object;
//   - Callback::Free(&free_function), or the function pointer itself: the same entry every time;
//   - Callback(callable) from a named callable (a lambda variable, a std::function variable,
//     any function object passed as an lvalue): the same entry every time that same object is
//     passed again, identified by its address and type. Keep the variable alive (and do not
//     reuse it for a different callable) while the entry may still be removed through it;
//   - Callback(temporary callable), e.g. AddListener([]{...}): a fresh identity, shared by every
//     copy of that Callback object. Nothing else can name it again, so the handle that the
//     AddListener calls return is the way to remove it (the owners' RemoveListener refuse a
//     temporary callable at compile time, since it could never match).
//
// Liveness: a callback bound to an engine object (Bind(obj, ...) where obj derives from
// engine::Object, or For(owner, callable)) holds that object's liveness handle. Once the object
// is destroyed the callback is expired: a list invocation skips it, Combine and Remove drop it
// from the list they build, and the owners (events, messages, values, activities, attempts)
// drop it on their next call. Calling an expired callback directly raises
// MissingReferenceError. A destroyed object is therefore never called through a list.
//
// CallbackList<R(A...)> is an immutable list of Callbacks, or none (a list without entries is
// always none). Combine appends; Remove takes out the last contiguous run of the other list's
// entries (unchanged when they do not occur); invoking calls the live entries in order over
// the list as it was when the call began; an exception from an entry ends the call and
// reaches the caller; a non-void list returns the last live entry's value (the default value
// when every entry has expired). Invoking none is a programming error.
//
// Invoking never allocates: the list is shared (reference-counted) and never changes in place.
// Owns no global state; depends on engine/core/object.h (liveness handles) and the standard
// library.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <stdexcept>
#include <utility>
#include <typeinfo>
#include <type_traits>
#include <vector>

#include "engine/core/object.h"

namespace engine {

// What makes two callbacks "the same": the object, the bound function, or a lambda token.
struct CallbackIdentity {
    const void* object = nullptr;
    std::uint64_t token = 0;
    std::array<unsigned char, 16> function{};

    bool operator==(const CallbackIdentity&) const = default;

    static std::uint64_t NextToken() {
        static std::atomic<std::uint64_t> next{1};
        return next.fetch_add(1, std::memory_order_relaxed);
    }
    template <class P>
    static std::array<unsigned char, 16> Bytes(P p) {
        static_assert(sizeof(P) <= 16, "function pointer too large for a callback identity");
        std::array<unsigned char, 16> out{};
        std::memcpy(out.data(), &p, sizeof(P));
        return out;
    }
};

template <class Sig>
class Callback;

template <class R, class... A>
class Callback<R(A...)> {
public:
    using Function = std::function<R(A...)>;

    Callback() = default;

    // Wraps a lambda or other callable. A named callable (an lvalue) is identified by its
    // address and type, so passing the same object again gives an equal Callback; a temporary
    // gets a new identity.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback> && std::is_invocable_r_v<R, F&, A...>>>
    Callback(F&& f) : fn_(std::forward<F>(f)) {
        IdentifyCallable<F>(f);
    }

    // A callable tied to the life of `owner`: skipped and dropped once `owner` is destroyed.
    // Identified like Callback(f).
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...>>>
    static Callback For(const Object* owner, F&& f) {
        Callback c;
        c.fn_ = Function(std::forward<F>(f));
        c.template IdentifyCallable<F>(f);
        if (owner) c.life_ = owner->Handle();
        return c;
    }

    // A member function bound to an object: equal to every other binding of the same pair.
    // When T is an engine object, the binding expires with it.
    template <class T>
    static Callback Bind(T* object, R (T::*method)(A...)) {
        Callback c;
        c.fn_ = [object, method](A... a) -> R { return (object->*method)(std::forward<A>(a)...); };
        c.id_.object = object;
        c.id_.function = CallbackIdentity::Bytes(method);
        c.Watch(object);
        return c;
    }
    template <class T>
    static Callback Bind(const T* object, R (T::*method)(A...) const) {
        Callback c;
        c.fn_ = [object, method](A... a) -> R { return (object->*method)(std::forward<A>(a)...); };
        c.id_.object = object;
        c.id_.function = CallbackIdentity::Bytes(method);
        c.Watch(object);
        return c;
    }
    // A plain function pointer converts like Free(f), so passing the same function again
    // (to a Remove) finds the entry it added; a null pointer gives an empty Callback.
    Callback(R (*f)(A...)) : Callback(Free(f)) {}

    // A free (or static) function: equal to every other use of the same function.
    static Callback Free(R (*f)(A...)) {
        Callback c;
        c.fn_ = f;
        c.id_.function = CallbackIdentity::Bytes(f);
        return c;
    }

    explicit operator bool() const { return static_cast<bool>(fn_); }
    // Calls the callable; raises MissingReferenceError when its object has been destroyed.
    R operator()(A... a) const {
        if (Expired())
            throw MissingReferenceError(
                "A callback bound to a destroyed object was called. Remove it when the object is "
                "destroyed, or invoke it through a callback list, which skips it.");
        return fn_(std::forward<A>(a)...);
    }
    // True once the engine object this callback is bound to has been destroyed.
    bool Expired() const { return life_ && life_->object == nullptr; }
    // The bound object (or the named callable), or null for free functions and temporaries.
    const void* Target() const { return id_.object; }
    const CallbackIdentity& Identity() const { return id_; }
    bool operator==(const Callback& o) const { return id_ == o.id_; }

private:
    template <class F, class G>
    void IdentifyCallable(const G& f) {
        if constexpr (std::is_lvalue_reference_v<F>) {
            id_.object = static_cast<const void*>(std::addressof(f));
            id_.function = CallbackIdentity::Bytes(&typeid(std::decay_t<F>));
        } else {
            id_.token = CallbackIdentity::NextToken();
        }
    }
    template <class T>
    void Watch(const T* object) {
        if constexpr (std::is_base_of_v<Object, T>) {
            if (object) life_ = static_cast<const Object*>(object)->Handle();
        }
    }

    Function fn_;
    CallbackIdentity id_;
    std::shared_ptr<const ObjectHandle> life_;  // set when bound to an engine object
};

template <class Sig>
class CallbackList;

template <class R, class... A>
class CallbackList<R(A...)> {
public:
    using Entry = Callback<R(A...)>;
    using Entries = std::vector<Entry>;
    using Shared = std::shared_ptr<const Entries>;

    CallbackList() = default;  // none
    CallbackList(Entry e) {
        if (e) list_ = std::make_shared<const Entries>(Entries{std::move(e)});
    }
    // Adopts a shared entry vector; an empty one becomes none.
    explicit CallbackList(Shared s) : list_(s && !s->empty() ? std::move(s) : nullptr) {}

    bool IsNone() const { return !list_; }
    explicit operator bool() const { return !IsNone(); }
    std::size_t Count() const { return list_ ? list_->size() : 0; }
    const Shared& Share() const { return list_; }
    const Entry& operator[](std::size_t i) const { return (*list_)[i]; }

    // True when an entry's engine object has been destroyed.
    bool HasExpired() const {
        if (!list_) return false;
        for (const Entry& c : *list_)
            if (c.Expired()) return true;
        return false;
    }
    // This list without its expired entries (the same shared list when none has expired).
    CallbackList WithoutExpired() const {
        if (!HasExpired()) return *this;
        Entries e;
        for (const Entry& c : *list_)
            if (!c.Expired()) e.push_back(c);
        return CallbackList(std::make_shared<const Entries>(std::move(e)));
    }

    // a's live entries followed by b's; none with a list gives that list unchanged.
    static CallbackList Combine(const CallbackList& in, const CallbackList& b) {
        const CallbackList a = in.WithoutExpired();
        if (a.IsNone()) return b;
        if (b.IsNone()) return a;
        Entries e;
        e.reserve(a.Count() + b.Count());
        e.insert(e.end(), a.list_->begin(), a.list_->end());
        e.insert(e.end(), b.list_->begin(), b.list_->end());
        return CallbackList(std::make_shared<const Entries>(std::move(e)));
    }
    // a's live entries without the last contiguous occurrence of b's entries; a (less its
    // expired entries) unchanged if they do not occur.
    static CallbackList Remove(const CallbackList& in, const CallbackList& b) {
        const CallbackList a = in.WithoutExpired();
        if (a.IsNone() || b.IsNone() || b.Count() > a.Count()) return a;
        const Entries& x = *a.list_;
        const Entries& y = *b.list_;
        for (std::size_t start = x.size() - y.size() + 1; start-- > 0;) {
            if (std::equal(y.begin(), y.end(), x.begin() + static_cast<std::ptrdiff_t>(start))) {
                Entries e;
                e.reserve(x.size() - y.size());
                e.insert(e.end(), x.begin(), x.begin() + static_cast<std::ptrdiff_t>(start));
                e.insert(e.end(), x.begin() + static_cast<std::ptrdiff_t>(start + y.size()), x.end());
                return CallbackList(std::make_shared<const Entries>(std::move(e)));
            }
        }
        return a;
    }

    CallbackList& operator+=(const CallbackList& b) { return *this = Combine(*this, b); }
    CallbackList& operator-=(const CallbackList& b) { return *this = Remove(*this, b); }

    // Calls every live entry in order over the list as it is now; an entry whose object was
    // destroyed (also by an earlier entry of this call) is skipped. Check IsNone() first.
    R operator()(A... a) const {
        if (!list_) throw std::logic_error("Invoked an empty callback list. Check IsNone() before invoking.");
        Shared keep = list_;  // entries added or removed during the call do not affect it
        const Entries& e = *keep;
        if constexpr (std::is_void_v<R>) {
            for (const Entry& c : e)
                if (!c.Expired()) c(a...);
        } else {
            std::size_t last = e.size();
            while (last > 0 && e[last - 1].Expired()) --last;
            for (std::size_t i = 0; i + 1 < last; ++i)
                if (!e[i].Expired()) e[i](a...);
            if (last > 0 && !e[last - 1].Expired()) return e[last - 1](a...);
            if constexpr (std::is_default_constructible_v<R>) {
                return R{};
            } else {
                throw MissingReferenceError("Every entry of the callback list is bound to a destroyed object.");
            }
        }
    }

    bool operator==(const CallbackList& o) const {
        if (IsNone() || o.IsNone()) return IsNone() == o.IsNone();
        return *list_ == *o.list_;
    }

private:
    Shared list_;
};

// A temporary function object (a lambda written in the call, a std::function made there):
// it can never name an entry already in a list, so the owners' RemoveListener refuse it at
// compile time. Keep the handle AddListener returned, or pass the named callable again.
template <class T>
struct IsCallbackType : std::false_type {};
template <class S>
struct IsCallbackType<Callback<S>> : std::true_type {};
template <class S>
struct IsCallbackType<CallbackList<S>> : std::true_type {};
template <class F>
concept TemporaryCallable =
    !std::is_lvalue_reference_v<F> && std::is_class_v<std::remove_cvref_t<F>> && !IsCallbackType<std::remove_cvref_t<F>>::value;

}  // namespace engine
