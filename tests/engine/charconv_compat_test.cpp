// The printf-made number texts (the web build's std::to_chars stand-in) match std::to_chars.
#include "engine/core/charconv_compat.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Supplies the reference text: to_chars without a format or precision gives the shortest text that
// reads back to the same value.
template <class T>
std::string Std(T v) {
    char buf[64];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminating zero, so the end has to come from the returned pointer.
    return std::string(buf, r.ptr);
}

std::string StdScientific(float v) {
    char buf[64];
    // Forces the exponent form, which the plain call picks only when it is shorter.
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
    return std::string(buf, r.ptr);
}

TEST(CharconvCompat, ShortestTextMatchesTheStandardForm) {
    const double values[] = {0.0,
                             -0.0,
                             1.0,
                             -1.0,
                             100.0,
                             1e6,
                             123456789.0,
                             1e21,
                             1e22,
                             0.1,
                             0.3,
                             1.0 / 3.0,
                             2.5e-5,
                             1e-7,
                             0.001,
                             123.456,
                             -9.75,
                             5e-324,
                             1.7976931348623157e308,
                             4294967296.0,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double d : values) {
        EXPECT_EQ(engine::compat::printf_form::Shortest(d), Std(d)) << "double " << d;
        // The float form needs its own check because fewer digits identify a float: a third is
        // 0.3333333333333333 as a double but 0.33333334 as a float.
        float f = static_cast<float>(d);
        EXPECT_EQ(engine::compat::printf_form::Shortest(f), Std(f)) << "float " << f;
        // Scientific is compared for finite positive values only, so zeros, negatives and
        // infinities skip it.
        if (std::isfinite(f) && f > 0) {
            EXPECT_EQ(engine::compat::printf_form::Scientific(f), StdScientific(f)) << "float " << f;
        }
    }
}

TEST(CharconvCompat, ReadsTheLongestNumberItCan) {
    const std::string text = "-12.5e2x";
    double v = 0;
    auto r = engine::compat::printf_form::FromChars(text.data(), text.data() + text.size(), v);
    EXPECT_EQ(r.ec, std::errc());
    EXPECT_EQ(v, -1250.0);
    // The number "-12.5e2" takes seven characters, so the pointer must stop at the x.
    EXPECT_EQ(r.ptr, text.data() + 7);
    const std::string junk = "x1";
    // Reading does not skip ahead to the 1: text that starts with no number is an error.
    EXPECT_EQ(engine::compat::printf_form::FromChars(junk.data(), junk.data() + 2, v).ec, std::errc::invalid_argument);
}

}  // namespace
