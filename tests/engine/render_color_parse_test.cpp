// HTML colour strings: the accepted hex forms and names, what is refused (leaving the colour as
// it was), and the six- and eight-digit text written back with clamping and rounding.
#include "engine/render/color_parse.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using engine::Color;
using engine::ColorUtility::ToHtmlStringRGB;
using engine::ColorUtility::ToHtmlStringRGBA;
using engine::ColorUtility::TryParseHtmlString;

// Checks the conversion between colours and HTML text in both directions, with B turning a byte
// into the channel value byte / 255 that the parser should give. The first two tests cover
// parsing, including that a refusal leaves the output colour alone; the next covers writing, and
// the last sends written text back through the parser.
constexpr float B(int byte) { return static_cast<float>(byte) / 255.0f; }

TEST(ColorParse, AcceptsTheHexFormsAndNames) {
    struct Case {
        const char* text;
        Color expected;
    };
    const Case cases[] = {
        {"#FF0000", {1, 0, 0, 1}},
        {"#00ff80", {0, 1, B(0x80), 1}},
        {"#12345678", {B(0x12), B(0x34), B(0x56), B(0x78)}},
        {"#F80", {1, B(0x88), 0, 1}},  // short form: each digit doubled
        {"#F80C", {1, B(0x88), 0, B(0xCC)}},
        {"#000", {0, 0, 0, 1}},
        {"red", {1, 0, 0, 1}},
        {"ReD", {1, 0, 0, 1}},  // names ignore case
        {"grey", {B(0x80), B(0x80), B(0x80), 1}},
        {"gray", {B(0x80), B(0x80), B(0x80), 1}},
        {"orange", {1, B(0xA5), 0, 1}},
        {"darkblue", {0, 0, B(0x8B), 1}},
        {"white", {1, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        // No case expects a channel of 0.5, so one the parser left unwritten shows up as a
        // mismatch.
        Color got{0.5f, 0.5f, 0.5f, 0.5f};
        ASSERT_TRUE(TryParseHtmlString(c.text, got)) << c.text;
        EXPECT_EQ(got, c.expected) << c.text << " gave " << got;
    }
}

TEST(ColorParse, RefusesMalformedTextAndKeepsTheColour) {
    // Five, seven and ten digits are refused, as are a missing hash, spaces at either end or
    // inside, and a name with an extra letter.
    const char* bad[] = {"",         "#",        "FF0000",  "#FF000", "#FF00000",    "#GG0000",
                         " #FF0000", "#FF0000 ", "#FF 000", "redd",   "#1234567890", "re d"};
    const Color before{0.25f, 0.5f, 0.75f, 1.0f};
    for (const char* text : bad) {
        Color c = before;
        EXPECT_FALSE(TryParseHtmlString(text, c)) << "'" << text << "'";
        EXPECT_EQ(c, before) << "'" << text << "'";
    }
}

TEST(ColorParse, WritesUpperCaseDigitsRoundedAndClamped) {
    EXPECT_EQ(ToHtmlStringRGB({1, 0, 0, 1}), "FF0000");
    EXPECT_EQ(ToHtmlStringRGB({0, 0.5f, 1, 0}), "0080FF");  // 127.5 rounds up
    EXPECT_EQ(ToHtmlStringRGB({2, -1, B(0xAB), 1}), "FF00AB");
    // NaN compares false with both limits, so a clamp made of plain comparisons can let it
    // through; it has to come out as 00.
    EXPECT_EQ(ToHtmlStringRGB({std::numeric_limits<float>::quiet_NaN(), 0, 0, 1}), "000000");
    EXPECT_EQ(ToHtmlStringRGBA({B(0x12), B(0x34), B(0x56), B(0x78)}), "12345678");
}

TEST(ColorParse, TextWrittenParsesBackToTheSameBytes) {
    // Steps of 5 reach both ends, 0 and 255. Alpha stays 1 because six-digit text carries none and
    // the parser fills in 1.
    for (int byte = 0; byte < 256; byte += 5) {
        Color c{B(byte), B(255 - byte), B(byte / 2), 1};
        Color back;
        ASSERT_TRUE(TryParseHtmlString("#" + ToHtmlStringRGB(c), back));
        EXPECT_EQ(back, c) << byte;
    }
}

}  // namespace
