// toolkit/data/format_util.cpp — helpers shared by the JSON and binary formats.
#include "toolkit/data/format_util.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/core/charconv_compat.h"

namespace toolkit::detail {

// Turns raw field memory into checked numbers and back for the text and binary formats, and builds
// the value paths used in error messages. The Store functions take a number in its widest form and
// pass it among themselves until one matches the field's kind; a range check in PutSigned or
// PutUnsigned then precedes the copy of an integer. The Load functions do the reverse, widening a
// field to 64 bits. Nothing here throws on a bad value: callers get false or an offset and word
// the error themselves. No state is kept between calls.
std::string DescribePath(const ValuePath* path) {
    std::vector<const ValuePath*> steps;
    for (const ValuePath* p = path; p != nullptr; p = p->parent) steps.push_back(p);
    std::string out;
    // The steps were gathered from the value up to the root, so they are read backwards: name,
    // [3], items comes out as "items[3].name".
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        const ValuePath* p = *it;
        if (p->field != nullptr) {
            // The dot goes only between steps, so a path never starts with one; an index attaches
            // directly to what precedes it.
            if (!out.empty()) out += '.';
            out += *p->field;
        } else {
            out += '[';
            out += std::to_string(p->index);
            out += ']';
        }
    }
    return out;
}

std::string FieldPrefix(const ValuePath* path) {
    if (path == nullptr) return {};
    return "field '" + DescribePath(path) + "': ";
}

std::size_t FindInvalidUtf8(std::string_view text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        std::uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else return i;
        if (n - i < len) return i;
        for (std::size_t k = 1; k < len; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) return i;
            cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF)) return i;
        i += len;
    }
    return std::string_view::npos;
}

// Prints the float with its shortest digits and parses those digits as a double. A plain cast of
// 0.1f would carry the float's rounding error into the double and show it in the text. NaN and
// infinities skip the text step.
double FloatToShortestDouble(float value) {
    if (!std::isfinite(value)) return static_cast<double>(value);
    char buf[64];
    const auto res = engine::compat::to_chars(buf, buf + sizeof buf, value);
    double d = 0;
    // The printed digits have no terminating zero, so the end returned by to_chars bounds the
    // parse.
    engine::compat::from_chars(buf, res.ptr, d);
    return d;
}

namespace {

template <class I>
bool PutSigned(void* dst, std::int64_t v) {
    if (v < static_cast<std::int64_t>(std::numeric_limits<I>::min()) || v > static_cast<std::int64_t>(std::numeric_limits<I>::max()))
        return false;
    const I x = static_cast<I>(v);
    std::memcpy(dst, &x, sizeof x);
    return true;
}

template <class U>
bool PutUnsigned(void* dst, std::uint64_t v) {
    if (v > static_cast<std::uint64_t>(std::numeric_limits<U>::max())) return false;
    const U x = static_cast<U>(v);
    std::memcpy(dst, &x, sizeof x);
    return true;
}

template <class T>
T Get(const void* src) {
    T x;
    std::memcpy(&x, src, sizeof x);
    return x;
}

}  // namespace

// Negative values are refused for unsigned kinds before the cast: -1 would become 2^64 - 1, which
// UInt64 would accept. StoreFloating calls back here for integer kinds only, so the two cannot
// loop.
bool StoreSigned(FieldKind kind, void* dst, std::int64_t v) {
    switch (kind) {
        case FieldKind::SByte: return PutSigned<std::int8_t>(dst, v);
        case FieldKind::Int16: return PutSigned<std::int16_t>(dst, v);
        case FieldKind::Int32: return PutSigned<std::int32_t>(dst, v);
        case FieldKind::Int64: return PutSigned<std::int64_t>(dst, v);
        case FieldKind::Byte: return v >= 0 && PutUnsigned<std::uint8_t>(dst, static_cast<std::uint64_t>(v));
        case FieldKind::UInt16: return v >= 0 && PutUnsigned<std::uint16_t>(dst, static_cast<std::uint64_t>(v));
        case FieldKind::UInt32: return v >= 0 && PutUnsigned<std::uint32_t>(dst, static_cast<std::uint64_t>(v));
        case FieldKind::UInt64: return v >= 0 && PutUnsigned<std::uint64_t>(dst, static_cast<std::uint64_t>(v));
        case FieldKind::Single: return StoreFloating(kind, dst, static_cast<double>(v));
        case FieldKind::Double: return StoreFloating(kind, dst, static_cast<double>(v));
        default: return false;
    }
}

bool StoreUnsigned(FieldKind kind, void* dst, std::uint64_t v) {
    switch (kind) {
        case FieldKind::Byte: return PutUnsigned<std::uint8_t>(dst, v);
        case FieldKind::UInt16: return PutUnsigned<std::uint16_t>(dst, v);
        case FieldKind::UInt32: return PutUnsigned<std::uint32_t>(dst, v);
        case FieldKind::UInt64: return PutUnsigned<std::uint64_t>(dst, v);
        case FieldKind::SByte:
        case FieldKind::Int16:
        case FieldKind::Int32:
        case FieldKind::Int64:
            // A value above the int64 maximum would wrap to a negative number in the cast, and
            // 2^64 - 1 would then pass as -1 even for SByte.
            return v <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) &&
                   StoreSigned(kind, dst, static_cast<std::int64_t>(v));
        case FieldKind::Single: return StoreFloating(kind, dst, static_cast<double>(v));
        case FieldKind::Double: return StoreFloating(kind, dst, static_cast<double>(v));
        default: return false;
    }
}

bool StoreFloating(FieldKind kind, void* dst, double v) {
    if (kind == FieldKind::Double) {
        std::memcpy(dst, &v, sizeof v);
        return true;
    }
    if (kind == FieldKind::Single) {
        // A finite double that does not round to a finite float has no float value (converting
        // it is undefined). The limit is FLT_MAX plus half its step, 2^128 - 2^103: the shortest
        // text of FLT_MAX, 3.4028235e38, lies just above FLT_MAX and still rounds to it.
        if (std::isfinite(v) && std::fabs(v) >= 0x1.ffffffp127) return false;
        const float f = static_cast<float>(v);
        std::memcpy(dst, &f, sizeof f);
        return true;
    }
    if (kind == FieldKind::Bool || kind == FieldKind::String || kind > FieldKind::Double) return false;
    // An integer kind takes a number with no fraction, such as 3.0.
    if (!std::isfinite(v) || std::trunc(v) != v) return false;
    if (v >= -9223372036854775808.0 && v < 9223372036854775808.0) return StoreSigned(kind, dst, static_cast<std::int64_t>(v));
    if (v >= 0 && v < 18446744073709551616.0) return StoreUnsigned(kind, dst, static_cast<std::uint64_t>(v));
    return false;
}

bool IsSignedKind(FieldKind kind) {
    return kind == FieldKind::SByte || kind == FieldKind::Int16 || kind == FieldKind::Int32 || kind == FieldKind::Int64;
}

// Reads exactly the field's own width and then widens it. A UInt64 above the int64 maximum turns
// negative here, so such fields belong to LoadUnsigned. A kind that is not an integer gives 0.
std::int64_t LoadSigned(FieldKind kind, const void* src) {
    switch (kind) {
        case FieldKind::SByte: return Get<std::int8_t>(src);
        case FieldKind::Int16: return Get<std::int16_t>(src);
        case FieldKind::Int32: return Get<std::int32_t>(src);
        case FieldKind::Int64: return Get<std::int64_t>(src);
        case FieldKind::Byte: return Get<std::uint8_t>(src);
        case FieldKind::UInt16: return Get<std::uint16_t>(src);
        case FieldKind::UInt32: return Get<std::uint32_t>(src);
        case FieldKind::UInt64: return static_cast<std::int64_t>(Get<std::uint64_t>(src));
        default: return 0;
    }
}

std::uint64_t LoadUnsigned(FieldKind kind, const void* src) {
    switch (kind) {
        case FieldKind::Byte: return Get<std::uint8_t>(src);
        case FieldKind::UInt16: return Get<std::uint16_t>(src);
        case FieldKind::UInt32: return Get<std::uint32_t>(src);
        case FieldKind::UInt64: return Get<std::uint64_t>(src);
        case FieldKind::SByte:
        case FieldKind::Int16:
        case FieldKind::Int32:
        // The sign is extended before the cast, so an SByte of -1 becomes 2^64 - 1, not 255.
        case FieldKind::Int64: return static_cast<std::uint64_t>(LoadSigned(kind, src));
        default: return 0;
    }
}

}  // namespace toolkit::detail
