// engine/events/callback_list.h — immutable, ordered lists of callables of one signature.
//
// Callback<R(A...)> is one callable with an identity:
//   - Callback::Bind(obj, &T::Method): the same entry every time it is bound to the same object;
//   - Callback::Free(&free_function), or the function pointer itself: the same entry every time;
//   - Callback(lambda): a fresh identity, shared by every copy of that Callback object (keep the
//     handle to remove it later).
// CallbackList<R(A...)> is an immutable list of Callbacks, or none (a list without entries is
// always none). Combine appends; Remove takes out the last contiguous run of the other list's
// entries (unchanged when they do not occur); invoking calls the entries in order over the list
// as it was when the call began; an exception from an entry ends the call and reaches the
// caller; a non-void list returns the last entry's value. Invoking none is a programming error.
//
// Invoking never allocates: the list is shared (reference-counted) and never changes in place.
// Owns no global state; depends on the standard library only.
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
#include <vector>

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

    // Wraps a lambda or other callable under a new identity.
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, Callback> &&
                                                std::is_invocable_r_v<R, F&, A...>>>
    Callback(F&& f) : fn_(std::forward<F>(f)) {
        id_.token = CallbackIdentity::NextToken();
    }

    // A member function bound to an object: equal to every other binding of the same pair.
    template <class T>
    static Callback Bind(T* object, R (T::*method)(A...)) {
        Callback c;
        c.fn_ = [object, method](A... a) -> R { return (object->*method)(std::forward<A>(a)...); };
        c.id_.object = object;
        c.id_.function = CallbackIdentity::Bytes(method);
        return c;
    }
    template <class T>
    static Callback Bind(const T* object, R (T::*method)(A...) const) {
        Callback c;
        c.fn_ = [object, method](A... a) -> R { return (object->*method)(std::forward<A>(a)...); };
        c.id_.object = object;
        c.id_.function = CallbackIdentity::Bytes(method);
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
    R operator()(A... a) const { return fn_(std::forward<A>(a)...); }
    // The bound object, or null for free functions and lambdas.
    const void* Target() const { return id_.object; }
    const CallbackIdentity& Identity() const { return id_; }
    bool operator==(const Callback& o) const { return id_ == o.id_; }

private:
    Function fn_;
    CallbackIdentity id_;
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

    // a's entries followed by b's; none with a list gives that list unchanged.
    static CallbackList Combine(const CallbackList& a, const CallbackList& b) {
        if (a.IsNone()) return b;
        if (b.IsNone()) return a;
        Entries e;
        e.reserve(a.Count() + b.Count());
        e.insert(e.end(), a.list_->begin(), a.list_->end());
        e.insert(e.end(), b.list_->begin(), b.list_->end());
        return CallbackList(std::make_shared<const Entries>(std::move(e)));
    }
    // a without the last contiguous occurrence of b's entries; a unchanged if they do not occur.
    static CallbackList Remove(const CallbackList& a, const CallbackList& b) {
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

    // Calls every entry in order over the list as it is now. Check IsNone() first.
    R operator()(A... a) const {
        if (!list_) throw std::logic_error("Invoked an empty callback list. Check IsNone() before invoking.");
        Shared keep = list_;  // entries added or removed during the call do not affect it
        const Entries& e = *keep;
        if constexpr (std::is_void_v<R>) {
            for (const Entry& c : e) c(a...);
        } else {
            for (std::size_t i = 0; i + 1 < e.size(); ++i) e[i](a...);
            return e.back()(a...);
        }
    }

    bool operator==(const CallbackList& o) const {
        if (IsNone() || o.IsNone()) return IsNone() == o.IsNone();
        return *list_ == *o.list_;
    }

private:
    Shared list_;
};

}  // namespace engine
