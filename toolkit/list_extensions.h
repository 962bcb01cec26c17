// toolkit/list_extensions.h — helpers on lists and sequences.
//
// Shuffle: in-place Fisher-Yates from the front with the engine's shared random source
// (n - 1 draws for n elements, the one for position i from [i, n)). GetRandom: one element,
// or the default value for an absent or empty list (no draw). IsNullOrEmpty: absent or empty.
// Shuffle, GetRandom and IsNullOrEmpty take any list with a count and indexing (std::vector,
// std::array, std::deque, std::span); GetRandom and IsNullOrEmpty also a pointer to one, and
// the element-type form GetRandom<T> / IsNullOrEmpty<T> over a std::vector<T> (by reference
// or pointer), where a missing list may be a plain null: GetRandom<int>(nullptr).
// ForEach: calls an action on each element in order; an exception stops the walk and reaches
// the caller. No state; main thread only (the random source is shared). Depends on the
// engine's random source.
#pragma once

#include <cstddef>
#include <iterator>
#include <ranges>
#include <utility>
#include <span>
#include <vector>

#include "engine/core/random.h"

namespace toolkit {

// A list with a count and reading by index.
template <class L> concept IndexedList = std::ranges::sized_range<const L> && requires(const L& l, std::size_t i) { l[i]; };

class ListExtensions {
public:
    // Reorders `ts` (any list with a count and indexed reads and writes) in place.
    template <class L>
    static void Shuffle(L& ts) {
        // The element type itself, not what indexing returns: for proxy lists such as
        // std::vector<bool> a copy of `ts[i]` would still refer into the list.
        using T = std::ranges::range_value_t<L>;
        const int n = static_cast<int>(std::size(ts));
        for (int i = 0; i <= n - 2; ++i) {
            int j = engine::Random::Range(i, n);
            T a = ts[static_cast<std::size_t>(i)];
            T b = ts[static_cast<std::size_t>(j)];
            ts[static_cast<std::size_t>(i)] = std::move(b);
            ts[static_cast<std::size_t>(j)] = std::move(a);
        }
    }

    // One element drawn uniformly; the default value of the element type (no draw) when
    // absent or empty. Takes any list with a count and reading by index (std::vector,
    // std::array, std::deque, std::span, ...), by reference or by pointer (absent when null).
    template <IndexedList L>
    static std::ranges::range_value_t<L> GetRandom(const L* ts) {
        return ts ? Draw(*ts) : std::ranges::range_value_t<L>{};
    }
    template <IndexedList L>
    static std::ranges::range_value_t<L> GetRandom(const L& ts) {
        return Draw(ts);
    }
    // The element-type form over a std::vector<T>, so that a missing list can be a plain null:
    // GetRandom<int>(nullptr) is 0 and GetRandom<std::string>(nullptr) is "". With a null, the
    // explicit argument always names the element type; with a list passed, it may also name
    // the list type (GetRandom<std::deque<int>>(&d)).
    template <class T>
    static T GetRandom(const std::vector<T>* ts) {
        return ts ? Draw(*ts) : T{};
    }
    template <class T>
    static T GetRandom(const std::vector<T>& ts) {
        return Draw(ts);
    }

    // True when the list (any list with a count) is absent or holds no element.
    template <IndexedList L>
    static bool IsNullOrEmpty(const L* ts) {
        return !ts || std::size(*ts) == 0;
    }
    template <IndexedList L>
    static bool IsNullOrEmpty(const L& ts) {
        return std::size(ts) == 0;
    }
    // The element-type form over a std::vector<T>: IsNullOrEmpty<int>(nullptr) is true (the
    // explicit argument names the element type, as for GetRandom).
    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>* ts) {
        return !ts || ts->empty();
    }
    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>& ts) {
        return ts.empty();
    }

    // Calls `action` with each element of `array` in order; the sequence is walked once (a
    // single-pass sequence works too). An exception from `action` ends the walk and passes on.
    template <class Seq, class F>
    static void ForEach(Seq&& array, F&& action) {
        auto it = std::begin(array);
        auto end = std::end(array);
        for (; it != end; ++it) action(*it);
    }

private:
    // One element at a uniform draw, or the default value (no draw) for an empty list.
    template <IndexedList L>
    static std::ranges::range_value_t<L> Draw(const L& ts) {
        if (std::size(ts) == 0) return std::ranges::range_value_t<L>{};
        return ts[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(std::size(ts))))];
    }
};

}  // namespace toolkit
