// The engine's text hash: stored identifiers (level templates, animator states) are made from
// it, so its values are pinned.
#include "engine/core/string_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/render/animator.h"

namespace {

TEST(StringHash, IsThe32BitFnv1aOfTheBytes) {
    struct Case {
        std::string text;
        std::uint32_t hash;
    } cases[] = {
        {"", 0x811c9dc5u},       {"a", 0xe40c292cu},
        {"foobar", 0xbf9cf968u}, {std::string("a\0b", 3), 0x10f3abd2u},  // every byte counts, a zero one too
        {"\xff", 0x7a0b824eu},                                           // bytes are unsigned
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::StringHash(c.text), c.hash) << '"' << c.text << '"';
        EXPECT_EQ(engine::Animator::StringToHash(c.text), static_cast<int>(c.hash)) << '"' << c.text << '"';
    }
}

}  // namespace
