// toolkit/list_extensions.h — helpers on lists and sequences.
//
// Shuffle: in-place Fisher-Yates from the front with the engine's shared random source
// (n - 1 draws for n elements, the one for position i from [i, n)). GetRandom: one element,
// or the default value for an absent or empty list (no draw). IsNullOrEmpty: absent or empty.
// ForEach: calls an action on each element in order; an exception stops the walk and reaches
// the caller. No state; main thread only (the random source is shared).
#pragma once

#include <utility>
#include <vector>

#include "engine/core/random.h"

namespace toolkit {

class ListExtensions {
public:
    template <class L>
    static void Shuffle(L& ts) {
        const int n = static_cast<int>(ts.size());
        for (int i = 0; i <= n - 2; ++i) {
            int j = engine::Random::Range(i, n);
            auto a = ts[static_cast<std::size_t>(i)];
            auto b = ts[static_cast<std::size_t>(j)];
            ts[static_cast<std::size_t>(i)] = b;
            ts[static_cast<std::size_t>(j)] = a;
        }
    }

    template <class T>
    static T GetRandom(const std::vector<T>* ts) {
        if (!ts || ts->empty()) return T{};
        return (*ts)[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(ts->size())))];
    }
    template <class T>
    static T GetRandom(const std::vector<T>& ts) {
        return GetRandom(&ts);
    }

    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>* ts) {
        return !ts || ts->empty();
    }
    template <class T>
    static bool IsNullOrEmpty(const std::vector<T>& ts) {
        return ts.empty();
    }

    template <class Seq, class F>
    static void ForEach(const Seq& array, F&& action) {
        for (auto it = std::begin(array), end = std::end(array); it != end; ++it) action(*it);
    }
};

}  // namespace toolkit
