// Tests of the readouts' number texts: the shortest float text (plain digits in the middle
// range, an exponent outside it) and fixed decimals rounded with halves away from zero.

#include "devtools/text_format.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// One row pairs an input with the exact text expected for it.
struct FloatCase {
    float value;
    const char* text;
};

TEST(TextFormat, FloatTextIsTheShortestTextThatReadsBack) {
    // Plain digits still hold at 0.0001 and 123456780, while 0.00001 and 1.5e9 already need an
    // exponent, written with a sign and at least two digits. The two zeros compare equal as
    // floats, so only their texts tell them apart.
    const FloatCase cases[] = {
        {1.5f, "1.5"},
        {-2.0f, "-2"},
        {0.1f, "0.1"},
        {100.0f, "100"},
        {16.666666f, "16.666666"},
        {0.0001f, "0.0001"},
        {0.00001f, "1E-05"},
        {123456780.0f, "123456780"},
        {1.5e9f, "1.5E+09"},
        {-3.25e-7f, "-3.25E-07"},
        {0.0f, "0"},
        {-0.0f, "-0"},
        {std::numeric_limits<float>::infinity(), "Infinity"},
        {-std::numeric_limits<float>::infinity(), "-Infinity"},
        {std::numeric_limits<float>::quiet_NaN(), "NaN"},
    };
    for (const FloatCase& c : cases) EXPECT_EQ(devtools::FloatText(c.value), c.text) << "for " << c.text;
}

TEST(TextFormat, FloatTextUsesTheGivenDecimalPoint) {
    // The given character replaces the point in both forms, and the exponent part stays as it is.
    EXPECT_EQ(devtools::FloatText(1.25f, ','), "1,25");
    EXPECT_EQ(devtools::FloatText(2.5e-6f, ','), "2,5E-06");
}

struct FixedCase {
    float value;
    int decimals;
    const char* text;
};

TEST(TextFormat, FixedTextRoundsHalvesAwayFromZero) {
    // 0.35f is stored slightly below 0.35 yet must give 0.4, so a half is judged on the short
    // decimal value, not on the exact binary one. 9.96 carries into a new digit, and -0.04 loses
    // its sign because it rounds to zero.
    const FixedCase cases[] = {
        {1.5f, 1, "1.5"},   {1.0f, 1, "1.0"},   {0.0f, 1, "0.0"},           {16.666666f, 1, "16.7"}, {0.25f, 1, "0.3"},
        {0.35f, 1, "0.4"},  {0.15f, 1, "0.2"},  {-0.25f, 1, "-0.3"},        {9.96f, 1, "10.0"},      {99.95f, 1, "100.0"},
        {0.04f, 1, "0.0"},  {-0.04f, 1, "0.0"}, {60.0f, 0, "60"},           {59.5f, 0, "60"},        {24.49f, 0, "24"},
        {0.4f, 0, "0"},     {0.5f, 0, "1"},     {1234567.0f, 0, "1234567"}, {0.001f, 2, "0.00"},     {0.005f, 2, "0.01"},
        {600.0f, 0, "600"}, {1.7f, 1, "1.7"},
    };
    for (const FixedCase& c : cases)
        EXPECT_EQ(devtools::FixedText(c.value, c.decimals), c.text) << c.value << " with " << c.decimals << " decimals";
}

TEST(TextFormat, FixedTextOfNonFiniteValues) {
    // Non-finite values give their names whatever number of decimals is asked for.
    EXPECT_EQ(devtools::FixedText(std::numeric_limits<float>::infinity(), 0), "Infinity");
    EXPECT_EQ(devtools::FixedText(std::numeric_limits<float>::quiet_NaN(), 1), "NaN");
    EXPECT_EQ(devtools::FixedText(2.5f, 1, ','), "2,5");
}

}  // namespace
