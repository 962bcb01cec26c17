// toolkit/value.h — observable values: one value, the value before the last write, change
// listeners and an optional write filter.
//
// Every write (Set, SetAndForceUpdate, SetAndDontUpdate) shifts the held value into
// PreviousValue, stores the new one and, when a filter is set, stores what the filter returns
// for (previous, new). Then Set tells the change listeners if the stored value changed,
// SetAndForceUpdate tells them in any case and SetAndDontUpdate tells nobody. Listeners always
// receive the stored (filtered) value.
//
// "Changed" and Is() use ValueTraits<T>, which says whether a T is empty and whether two Ts
// are equal (tested from the left-hand value):
//   - references (raw pointers, std::shared_ptr, and any handle type with a bool test and
//     `== nullptr`): empty when they compare equal to nullptr; equal when both are empty or
//     the targets are equal by the target class's own == (identity when the class has none,
//     and for pointers to numbers);
//     a character pointer compares the texts;
//   - std::optional<U>: empty without a value; equal when both hold equal values;
//   - texts (std::basic_string): the empty text is the empty (absent) text; equal by content;
//   - float, double, long double: never empty; the usual comparison except that NaN equals NaN;
//   - every other type: never empty; equal by its operator==.
// A game type can specialise ValueTraits<T> with two static functions:
//     static bool IsEmpty(const T& value);
//     static bool Equals(const T& left, const T& right);
//
// Errors: an exception from the filter ends the write with PreviousValue already holding the
// old value and CurrentValue the unfiltered new one, and nobody told; one from a listener ends
// the notification after the value was stored. Both reach the caller.
//
// Listeners and the filter follow the callback-list rules: one bound to an engine object is
// skipped and dropped once the object is destroyed (an expired filter counts as no filter);
// removal by identity (handle, bound pair, function, or the same named callable; a temporary
// lambda is refused at compile time); AddScopedChangeListener removes at the end of a scope.
//
// Copies and moves: a Value cannot be copied (a copy would carry the listeners and the filter
// along unnoticed); write Value<T>(other.Get()) for a fresh one. It can be moved, into a
// growing std::vector for instance: the listeners, the filter and the scoped connections go
// with it, and a connection then removes its listener from the moved-to value.
//
// State owned: the listener list, the filter, the two values; what the listeners and the
// filter capture is kept alive while registered. Main-thread code; nothing is synchronised. A write never
// allocates unless copying T does.
//
// Depends on engine/events/callback_list.h and engine/events/scoped_connection.h.
#pragma once

#include <cmath>
#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/events/callback_list.h"
#include "engine/events/scoped_connection.h"
#include "toolkit/owner_link.h"

namespace toolkit {

namespace detail {

// A reference-like type: it tests as a bool and compares with nullptr (raw pointers, smart
// pointers, object handles). Text views, which also compare with a null character pointer,
// are not references: they have no bool test.
template <class T> concept NullableReference = !std::is_arithmetic_v<T> && requires(const T& t) {
    static_cast<bool>(t);
    { t == nullptr } -> std::convertible_to<bool>;
};

// A reference whose target class has its own ==: a raw or smart pointer to such a class.
// Such references are equal when both are empty, or both point at equal objects.
template <class T> concept ComparableTarget = NullableReference<T> && requires(const T& t) {
    *t;
} && std::is_class_v<std::remove_cvref_t<decltype(*std::declval<const T&>())>> &&
    std::equality_comparable<std::remove_cvref_t<decltype(*std::declval<const T&>())>>;

template <class T>
concept CharacterPointer = std::is_pointer_v<T> &&(std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char> ||
                                                   std::is_same_v<std::remove_cv_t<std::remove_pointer_t<T>>, char8_t>);

}  // namespace detail

// Emptiness and equality of the values a Value<T> holds; specialise it for a game type.
template <class T>
struct ValueTraits {
    // Whether `value` is empty (absent); plain values never are.
    static bool IsEmpty(const T& value) {
        if constexpr (detail::NullableReference<T>) {
            return static_cast<bool>(value == nullptr);
        } else {
            (void)value;
            return false;
        }
    }
    // Whether `left` equals `right`; floating-point NaN equals NaN.
    static bool Equals(const T& left, const T& right) {
        if constexpr (std::is_floating_point_v<T>) {
            return left == right || (std::isnan(left) && std::isnan(right));
        } else if constexpr (detail::CharacterPointer<T>) {
            if (left == right) return true;
            if (left == nullptr || right == nullptr) return false;
            using View = std::basic_string_view<std::remove_cv_t<std::remove_pointer_t<T>>>;
            return View(left) == View(right);
        } else if constexpr (detail::ComparableTarget<T>) {
            if (static_cast<bool>(left == right)) return true;  // the same object, or both empty
            if (left == nullptr || right == nullptr) return false;
            return static_cast<bool>(*left == *right);
        } else {
            static_assert(std::equality_comparable<T>,
                          "Value<T> compares values with T's operator==: give T one, or "
                          "specialise toolkit::ValueTraits<T> with IsEmpty and Equals.");
            return static_cast<bool>(left == right);
        }
    }
};

// An optional value is empty without a value; two values are equal when both are empty or
// both hold equal values (by the traits of U).
template <class U>
struct ValueTraits<std::optional<U>> {
    static bool IsEmpty(const std::optional<U>& value) { return !value.has_value(); }
    static bool Equals(const std::optional<U>& left, const std::optional<U>& right) {
        if (left.has_value() != right.has_value()) return false;
        return !left.has_value() || ValueTraits<U>::Equals(*left, *right);
    }
};

// A text is empty when it has no characters; texts are equal by content.
template <class C, class Tr, class A>
struct ValueTraits<std::basic_string<C, Tr, A>> {
    static bool IsEmpty(const std::basic_string<C, Tr, A>& value) { return value.empty(); }
    static bool Equals(const std::basic_string<C, Tr, A>& left, const std::basic_string<C, Tr, A>& right) { return left == right; }
};

template <class T>
class Value {
public:
    // Decides what a write stores, from (previousValue, newValue).
    using Filter = engine::Callback<T(T, T)>;
    using Listener = engine::Callback<void(T)>;
    using ListenerList = engine::CallbackList<void(T)>;

    // Both values the default of T; no filter, no listeners.
    Value() = default;
    // Both values `initialValue`; no filter or listener is involved.
    explicit Value(T initialValue) : currentValue(initialValue), previousValue(std::move(initialValue)) {}

    // No copies: a copy would silently share every listener (and the filter) of the original,
    // so a write to either would tell the other's subscribers. Start a new value from the held
    // one instead: Value<T> copy(original.Get()).
    Value(const Value&) = delete;
    Value& operator=(const Value&) = delete;
    // A move takes the values, the listeners, the filter and the scoped connections along (a
    // connection made before the move removes its listener from the moved-to value); the
    // moved-from value has no listeners and no filter. Assigning over a value ends its own
    // scoped connections.
    Value(Value&& o) noexcept(std::is_nothrow_move_constructible_v<T>)
        : set(std::exchange(o.set, ListenerList())),
          filter(std::exchange(o.filter, Filter{})),
          link(o.link, this),
          currentValue(std::move(o.currentValue)),
          previousValue(std::move(o.previousValue)) {}
    Value& operator=(Value&& o) noexcept(std::is_nothrow_move_assignable_v<T>) {
        if (this != &o) {
            currentValue = std::move(o.currentValue);
            previousValue = std::move(o.previousValue);
            set = std::exchange(o.set, ListenerList());
            filter = std::exchange(o.filter, Filter{});
            link.TakeOver(o.link, this);
        }
        return *this;
    }

    // ---- reading ----
    // The value held.
    const T& CurrentValue() const { return currentValue; }
    const T& Get() const { return currentValue; }
    // The value held before the last write.
    const T& PreviousValue() const { return previousValue; }
    const T& GetPreviousValue() const { return previousValue; }
    // False while the held value is empty; otherwise whether it equals `value`.
    bool Is(const T& value) const { return !ValueTraits<T>::IsEmpty(currentValue) && ValueTraits<T>::Equals(currentValue, value); }

    // ---- listeners and filter ----
    // Appends a change listener; returns the handle that removes it again.
    Listener AddChangeListener(Listener callback) {
        set += ListenerList(callback);
        return callback;
    }
    void AddChangeListener(const ListenerList& run) { set += run; }
    // Appends a change listener that is removed when the returned connection ends.
    engine::ScopedConnection AddScopedChangeListener(Listener callback) {
        set += ListenerList(callback);
        return link.Connect(this, [callback](Value& owner) { owner.RemoveChangeListener(callback); });
    }
    // Removes the last occurrence of the listener (or run); otherwise does nothing.
    void RemoveChangeListener(const Listener& callback) { set -= ListenerList(callback); }
    void RemoveChangeListener(const ListenerList& run) { set -= run; }
    template <class F>
    requires engine::TemporaryCallable<F>
    void RemoveChangeListener(F&&) = delete;  // a temporary names no listener: pass the handle kept
    // Replaces the filter; an empty Filter{} removes it.
    void SetFilter(Filter newFilter) { filter = std::move(newFilter); }

    // ---- writing ----
    // Writes `value` and tells the listeners if the stored value changed.
    void Set(T value) {
        Write(std::move(value));
        set = set.WithoutExpired();
        if (!set.IsNone() && Changed()) set(currentValue);
    }
    // Writes `value` and tells the listeners whether or not it changed.
    void SetAndForceUpdate(T value) {
        Write(std::move(value));
        set = set.WithoutExpired();
        if (!set.IsNone()) set(currentValue);
    }
    // Writes `value` (through the filter) without telling anyone.
    void SetAndDontUpdate(T value) { Write(std::move(value)); }

private:
    // Shifts the held value into previousValue, stores `value`, then applies the filter.
    void Write(T value) {
        previousValue = std::move(currentValue);
        currentValue = std::move(value);
        if (filter.Expired()) filter = Filter{};
        if (filter) currentValue = filter(previousValue, currentValue);
    }
    // Empty to non-empty, or non-empty to a value it does not equal; two empties are unchanged.
    bool Changed() const {
        if (ValueTraits<T>::IsEmpty(previousValue)) return !ValueTraits<T>::IsEmpty(currentValue);
        return !ValueTraits<T>::Equals(previousValue, currentValue);
    }

    ListenerList set;
    Filter filter;
    detail::OwnerLink<Value> link;
    T currentValue{};
    T previousValue{};
};

}  // namespace toolkit
