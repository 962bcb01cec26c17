// engine/render/color_parse.h — colours to and from HTML colour strings.
//
// `ColorUtility::TryParseHtmlString` reads "#RGB", "#RGBA", "#RRGGBB" and "#RRGGBBAA" (hex
// digits of either case; a short form doubles each digit, so "#F80" is "#FF8800") and the
// colour names red, cyan, blue, darkblue, lightblue, purple, yellow, lime, fuchsia, magenta,
// white, silver, grey, gray, black, orange, brown, maroon, green, olive, navy, teal and aqua
// (any case; their standard web values). Alpha is opaque unless given. Hex text needs its
// leading '#'; surrounding spaces or any other character make the text invalid.
// `ToHtmlStringRGB` / `ToHtmlStringRGBA` write each channel, clamped to 0..1 and rounded to
// the nearest of 0..255, as two upper-case hex digits, without '#'.
//
// State: none. Depends on engine/math/vector.h (Color).
#pragma once

#include <string>
#include <string_view>

#include "engine/math/vector.h"

namespace engine {

namespace ColorUtility {
// Parses `htmlString` into `color` and returns true; on invalid text returns false and leaves
// `color` as it was.
bool TryParseHtmlString(std::string_view htmlString, Color& color);
// "RRGGBB" of the colour's red, green and blue.
std::string ToHtmlStringRGB(Color color);
// "RRGGBBAA" of the colour with its alpha.
std::string ToHtmlStringRGBA(Color color);
}  // namespace ColorUtility

}  // namespace engine
