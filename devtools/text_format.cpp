#include "devtools/text_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale>

#include "engine/core/charconv_compat.h"

namespace devtools {

namespace {

// Decimal digits and exponent of a positive finite number: value = d0.d1d2... x 10^exponent.
struct Decimal {
    std::string digits;
    int exponent = 0;
};

// Splits scientific text such as "1.2345e-05" into its digits and exponent.
Decimal FromScientific(const char* text) {
    Decimal d;
    const char* p = text;
    for (; *p && *p != 'e' && *p != 'E'; ++p)
        if (*p >= '0' && *p <= '9') d.digits += *p;
    if (*p) d.exponent = std::atoi(p + 1);
    // Trailing zeros carry nothing.
    while (d.digits.size() > 1 && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

std::string NonFinite(float v) {
    if (std::isnan(v)) return "NaN";
    return v < 0 ? "-Infinity" : "Infinity";
}

}  // namespace

char CurrentDecimalPoint() { return std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(); }

std::string FloatText(float v, char decimalPoint) {
    if (!std::isfinite(v)) return NonFinite(v);
    if (v == 0) return std::signbit(v) ? "-0" : "0";
    char buf[64];
    auto res = engine::compat::to_chars(buf, buf + sizeof buf - 1, std::fabs(v), std::chars_format::scientific);
    *res.ptr = '\0';
    Decimal d = FromScientific(buf);
    std::string out = v < 0 ? "-" : "";
    const int n = static_cast<int>(d.digits.size());
    const int e = d.exponent;
    if (e < -4 || e >= 9) {
        out += d.digits[0];
        if (n > 1) out += decimalPoint + d.digits.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "E%c%02d", e < 0 ? '-' : '+', std::abs(e));
        return out + exp;
    }
    if (e >= 0) {
        if (n <= e + 1) return out + d.digits + std::string(static_cast<std::size_t>(e + 1 - n), '0');
        return out + d.digits.substr(0, static_cast<std::size_t>(e + 1)) + decimalPoint + d.digits.substr(static_cast<std::size_t>(e + 1));
    }
    return out + "0" + decimalPoint + std::string(static_cast<std::size_t>(-e - 1), '0') + d.digits;
}

std::string FixedText(float v, int decimals, char decimalPoint) {
    if (!std::isfinite(v)) return NonFinite(v);
    if (decimals < 0) decimals = 0;
    // The magnitude to 7 significant digits: 7 digits (d.dddddd), and its exponent.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.6e", std::fabs(static_cast<double>(v)));
    Decimal d = FromScientific(buf);
    if (v == 0) d = {"0", 0};
    // Keep the digits worth at least 10^-decimals; the first dropped digit rounds.
    // Digit i is worth 10^(exponent - i), so `keep` digits reach down to 10^-decimals.
    const int keep = d.exponent + 1 + decimals;
    std::string units;  // |v| x 10^decimals as decimal digits
    if (keep < 0) {
        units = "0";
    } else {
        units = d.digits.substr(0, static_cast<std::size_t>(std::min<int>(keep, static_cast<int>(d.digits.size()))));
        if (static_cast<int>(units.size()) < keep) units += std::string(static_cast<std::size_t>(keep) - units.size(), '0');
        bool roundUp = keep < static_cast<int>(d.digits.size()) && d.digits[static_cast<std::size_t>(keep)] >= '5';
        if (roundUp) {
            int i = static_cast<int>(units.size()) - 1;
            for (; i >= 0 && units[static_cast<std::size_t>(i)] == '9'; --i) units[static_cast<std::size_t>(i)] = '0';
            if (i < 0) units.insert(units.begin(), '1');
            else ++units[static_cast<std::size_t>(i)];
        }
        if (units.empty()) units = "0";
    }
    // Integer part, then the decimals.
    if (static_cast<int>(units.size()) < decimals + 1) units.insert(0, static_cast<std::size_t>(decimals + 1) - units.size(), '0');
    std::size_t firstNonZero = units.find_first_not_of('0');
    bool zero = firstNonZero == std::string::npos;
    std::string out = (v < 0 && !zero) ? "-" : "";
    std::size_t intLen = units.size() - static_cast<std::size_t>(decimals);
    out += units.substr(0, intLen);
    if (decimals > 0) out += decimalPoint + units.substr(intLen);
    return out;
}

}  // namespace devtools
