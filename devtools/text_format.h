// devtools/text_format.h — number texts for the developer readouts.
//
// Two forms: the shortest text that reads back as the same float ("1.5", "-2", "1E-05"), and
// a fixed number of digits after the decimal point ("16.7", "60"). The decimal point is
// passed in: '.' for the invariant form, CurrentDecimalPoint() for the current culture, which
// is the decimal point of the program's global C++ locale. No state; standard library only.
#pragma once

#include <string>

namespace devtools {

// The decimal point of the global C++ locale (the current culture).
char CurrentDecimalPoint();

// The shortest text that reads back as `v`: plain digits while the decimal exponent is from
// -4 to 8 ("0.0001", "123456780"), otherwise one digit, the rest and a signed exponent of at
// least two digits ("1E-05", "1.5E+09"). "-0" keeps its sign; NaN is "NaN", the infinities
// "Infinity" and "-Infinity".
std::string FloatText(float v, char decimalPoint = '.');

// `v` with exactly `decimals` digits after the decimal point (no point for 0): the value is
// taken to 7 significant digits, then rounded with halves away from zero (0.25 -> "0.3").
// A result that rounds to zero has no minus sign. NaN and the infinities as in FloatText.
std::string FixedText(float v, int decimals, char decimalPoint = '.');

}  // namespace devtools
