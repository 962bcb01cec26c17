// engine/core/charconv_compat.h — shortest round-trip number text where the library lacks it.
//
// engine::compat::to_chars / from_chars are the standard floating-point forms wherever the
// standard library has them. The web build's library has only the integer forms, so there
// they are made from printf/strtod (the printf_form functions, built everywhere so they can be
// checked against the standard ones): the fewest significant digits that read back as the
// same value, written plain or in scientific form, whichever is shorter (plain on a tie), the
// way std::to_chars writes them. Owns nothing.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace engine::compat {

namespace printf_form {

// The shortest "d.ddde+XX" text of `v` that reads back as `v` (std::to_chars's exponent form).
template <class T>
std::string Scientific(T v) {
    char buf[64];
    const int most = sizeof(T) == sizeof(float) ? 9 : 17;
    for (int p = 0; p < most; ++p) {
        std::snprintf(buf, sizeof buf, "%.*e", p, static_cast<double>(v));
        T back = sizeof(T) == sizeof(float) ? static_cast<T>(std::strtof(buf, nullptr)) : static_cast<T>(std::strtod(buf, nullptr));
        if (back == v) break;
    }
    std::string s = buf;
    std::size_t e = s.find('e');
    int exp = std::atoi(s.c_str() + e + 1);
    return s.substr(0, e) + (exp < 0 ? "e-" : "e+") + (std::abs(exp) < 10 ? "0" : "") + std::to_string(std::abs(exp));
}

// The shortest text of `v`: plain or scientific, whichever is shorter (plain on a tie).
template <class T>
std::string Shortest(T v) {
    if (!std::isfinite(v)) return std::isnan(v) ? (std::signbit(v) ? "-nan" : "nan") : (v < 0 ? "-inf" : "inf");
    std::string sci = Scientific(v);
    std::size_t e = sci.find('e');
    int digits = 0;
    for (std::size_t i = 0; i < e; ++i) digits += sci[i] >= '0' && sci[i] <= '9';
    int exp = std::atoi(sci.c_str() + e + 1);
    // The plain form shows those digits' places after the point, and the integer part exactly.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", std::max(0, digits - 1 - exp), static_cast<double>(v));
    std::string plain = buf;
    return plain.size() <= sci.size() ? plain : sci;
}

inline std::to_chars_result Put(char* first, char* last, const std::string& s) {
    if (static_cast<std::size_t>(last - first) < s.size()) return {last, std::errc::value_too_large};
    std::memcpy(first, s.data(), s.size());
    return {first + s.size(), std::errc()};
}

inline std::from_chars_result FromChars(const char* first, const char* last, double& v) {
    std::string s(first, last);
    char* end = nullptr;
    double d = std::strtod(s.c_str(), &end);
    if (end == s.c_str()) return {first, std::errc::invalid_argument};
    v = d;
    return {first + (end - s.c_str()), std::errc()};
}

}  // namespace printf_form

using std::from_chars;
using std::to_chars;

#if !defined(__cpp_lib_to_chars) && defined(_LIBCPP_VERSION)
inline std::to_chars_result to_chars(char* first, char* last, float v) { return printf_form::Put(first, last, printf_form::Shortest(v)); }
inline std::to_chars_result to_chars(char* first, char* last, double v) { return printf_form::Put(first, last, printf_form::Shortest(v)); }
inline std::to_chars_result to_chars(char* first, char* last, float v, std::chars_format f) {
    return printf_form::Put(first, last, f == std::chars_format::scientific ? printf_form::Scientific(v) : printf_form::Shortest(v));
}
inline std::from_chars_result from_chars(const char* first, const char* last, double& v) { return printf_form::FromChars(first, last, v); }
#endif

}  // namespace engine::compat
