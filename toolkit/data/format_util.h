// toolkit/data/format_util.h — helpers shared by the JSON and binary formats (internal).
//
// Paths of values for error messages ("items[3].name"), UTF-8 checking, range-checked stores
// of numbers into fields of a given kind, and the float-to-text rule of the JSON file. Owns no
// state; depends on toolkit/data/data_fields.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "toolkit/data/data_fields.h"

namespace toolkit::detail {

// One step on the way from the root object to a value: a field name, or an entry index.
struct ValuePath {
    const ValuePath* parent = nullptr;
    const std::string* field = nullptr;  // the field's name; null for a list or array entry
    std::size_t index = 0;               // the entry's index when field is null
};

// "settings.items[3].name"; empty for the root object.
std::string DescribePath(const ValuePath* path);
// "field 'settings.items[3].name': " or "" for the root, to start a message.
std::string FieldPrefix(const ValuePath* path);

// Offset of the first byte that is not part of well-formed UTF-8, or npos when all is well.
std::size_t FindInvalidUtf8(std::string_view text);

// The double whose shortest text is the shortest text of `value` (0.1f becomes 0.1, not
// 0.100000001490116), so the JSON file shows floats as written and reads back the same float.
double FloatToShortestDouble(float value);

// Range-checked stores into a scalar of `kind` at `dst` (bool entries of std::vector<bool> are
// stored through a local bool by the callers). Each returns false, storing nothing, when the
// value does not fit the kind or is of the wrong sort (a fraction for an integer kind, a
// number for Bool).
bool StoreSigned(FieldKind kind, void* dst, std::int64_t value);
bool StoreUnsigned(FieldKind kind, void* dst, std::uint64_t value);
bool StoreFloating(FieldKind kind, void* dst, double value);

// The signed or unsigned value of an integer field (any integer kind).
bool IsSignedKind(FieldKind kind);
std::int64_t LoadSigned(FieldKind kind, const void* src);
std::uint64_t LoadUnsigned(FieldKind kind, const void* src);

}  // namespace toolkit::detail
