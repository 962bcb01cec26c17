// toolkit/data/json_format.h — a data object as JSON text, and back.
//
// The text is one JSON object without indentation or line breaks, one member per declared
// field in declaration order, named like the field; nested data classes become nested
// objects, lists and arrays become JSON arrays. Numbers keep their kind (integers as
// integers; a float is written with the shortest digits that read back as the same float).
// Reading starts from a default-constructed object: members the declaration does not know
// are skipped, declared fields that the text lacks keep their constructor values, and any
// value of the wrong sort or out of range raises DataError naming the field.
//
// Nulls (the same rule as the binary reader): a null text reads as "", also as an entry of a
// list of texts; a null list or array reads as empty; a null object keeps its constructor
// value; a null number or bool, and a null entry of any other list, raise DataError.
//
// Errors (DataError): on write, a NaN or infinite number (JSON has none), text that is not
// UTF-8, or objects nested deeper than kMaxDataDepth; on read, text that is not JSON (the
// parser's message), a top level that is not an object, a value that does not fit its field,
// or nesting deeper than kMaxDataDepth. Owns no state; depends on data_fields.h and
// nlohmann-json.
#pragma once

#include <string>
#include <string_view>

#include "toolkit/data/data_fields.h"

namespace toolkit {

// ---- untyped core ----

// The JSON text of the object of class `info` at `object`.
std::string WriteJsonText(const ClassInfo& info, const void* object);
// Fills the object of class `info` at `object` (already default-constructed) from `text`.
void ReadJsonText(const ClassInfo& info, void* object, std::string_view text);

// ---- typed front ----

// The JSON text of `data`.
template <DataClassType T>
std::string ToJsonText(const T& data) {
    return WriteJsonText(ClassOf<T>(), &data);
}

// A new T read from JSON text (not given Init).
template <DataClassType T>
T FromJsonText(std::string_view text) {
    T data{};
    ReadJsonText(ClassOf<T>(), &data, text);
    return data;
}

}  // namespace toolkit
