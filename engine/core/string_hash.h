// engine/core/string_hash.h — the engine's one hash of a text.
//
// StringHash is the 32-bit FNV-1a hash of a text's bytes: the same value on every run and every
// platform, so identifiers made from names (animator states, level templates) are stable and
// can be stored. Owns no state; depends on the standard library only.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// 32-bit FNV-1a of the bytes of `text`.
constexpr std::uint32_t StringHash(std::string_view text) {
    std::uint32_t h = 2166136261u;
    for (char c : text) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

}  // namespace engine
