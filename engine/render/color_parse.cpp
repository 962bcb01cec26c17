/*
 * Converts between colour text and Color. Parsing takes either '#' with hex digits or a name from
 * a fixed table, and goes through whole bytes that Channel scales to 0..1. Formatting does the
 * reverse through AppendByte and writes uppercase digits without a '#'. A failed parse returns
 * false and leaves the caller's colour as it was.
 */
#include "engine/render/color_parse.h"

#include <array>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {

struct NamedColor {
    std::string_view name;
    // Packed as 0xRRGGBB, with no alpha.
    std::uint32_t rgb;
};

// The standard web values of the names the parser accepts.
constexpr std::array<NamedColor, 23> kNamedColors{{
    {"red", 0xFF0000},    {"cyan", 0x00FFFF},  {"blue", 0x0000FF},    {"darkblue", 0x00008B}, {"lightblue", 0xADD8E6}, {"purple", 0x800080},
    {"yellow", 0xFFFF00}, {"lime", 0x00FF00},  {"fuchsia", 0xFF00FF}, {"magenta", 0xFF00FF},  {"white", 0xFFFFFF},     {"silver", 0xC0C0C0},
    {"grey", 0x808080},   {"gray", 0x808080},  {"black", 0x000000},   {"orange", 0xFFA500},   {"brown", 0xA52A2A},     {"maroon", 0x800000},
    {"green", 0x008000},  {"olive", 0x808000}, {"navy", 0x000080},    {"teal", 0x008080},     {"aqua", 0x00FFFF},
}};

// Returns -1 for a character that is not a hex digit, which ParseHex takes as failure.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Folds ASCII letters only, so the result does not depend on the locale.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

float Channel(int byte) { return static_cast<float>(byte) / 255.0f; }

// Reads the hex digits after '#': 3 or 4 single digits (each doubled), or 6 or 8 pairs.
bool ParseHex(std::string_view digits, Color& out) {
    const std::size_t n = digits.size();
    if (n != 3 && n != 4 && n != 6 && n != 8) return false;
    const bool shortForm = n <= 4;
    const std::size_t channels = shortForm ? n : n / 2;
    // Alpha starts at 255, so the 3 and 6 digit forms come out opaque.
    int bytes[4] = {0, 0, 0, 255};
    for (std::size_t i = 0; i < channels; ++i) {
        if (shortForm) {
            int d = HexDigit(digits[i]);
            if (d < 0) return false;
            // Times 17 doubles the digit: A is 10, giving 170, which is 0xAA.
            bytes[i] = d * 17;
        } else {
            int hi = HexDigit(digits[2 * i]), lo = HexDigit(digits[2 * i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes[i] = hi * 16 + lo;
        }
    }
    // Written only once every digit has been read, so a bad digit late in the text changes
    // nothing.
    out = Color(Channel(bytes[0]), Channel(bytes[1]), Channel(bytes[2]), Channel(bytes[3]));
    return true;
}

void AppendByte(std::string& out, float channel) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // NaN counts as 0; everything else is clamped before rounding.
    float c = std::isnan(channel) ? 0.0f : Mathf::Clamp01(channel);
    // For example 0.5 gives 127.5, rounded to 128 and written as "80".
    int byte = static_cast<int>(std::lround(c * 255.0f));
    out.push_back(kDigits[byte >> 4]);
    out.push_back(kDigits[byte & 15]);
}

}  // namespace

bool ColorUtility::TryParseHtmlString(std::string_view htmlString, Color& color) {
    if (htmlString.empty()) return false;
    // A lone '#' leaves no digits and fails on the length check.
    if (htmlString.front() == '#') return ParseHex(htmlString.substr(1), color);
    for (const NamedColor& named : kNamedColors) {
        if (EqualsIgnoringCase(htmlString, named.name)) {
            // Orange, 0xFFA500, splits into 255, 165 and 0, so green becomes about 0.647.
            color = Color(Channel(static_cast<int>((named.rgb >> 16) & 0xFF)), Channel(static_cast<int>((named.rgb >> 8) & 0xFF)),
                          Channel(static_cast<int>(named.rgb & 0xFF)), 1.0f);
            return true;
        }
    }
    // Names must match whole, as surrounding spaces are not trimmed.
    return false;
}

std::string ColorUtility::ToHtmlStringRGB(Color color) {
    std::string out;
    out.reserve(6);
    AppendByte(out, color.r);
    AppendByte(out, color.g);
    AppendByte(out, color.b);
    return out;
}

std::string ColorUtility::ToHtmlStringRGBA(Color color) {
    std::string out = ToHtmlStringRGB(color);
    AppendByte(out, color.a);
    return out;
}

}  // namespace engine
