// toolkit/data/binary_format.h — a data object as one binary serialization record (the
// MS-NRBF record structure), and back.
//
// Written record, in order (all integers little-endian; a text is a 7-bit-encoded length of
// 1 to 5 bytes followed by that many bytes of UTF-8):
//   - SerializationHeader (type 0): root id 1, header id -1, version 1.0;
//   - BinaryLibrary (12) before the first record that needs it: the data classes' library
//     names, each with its id;
//   - the root object as ClassWithMembersAndTypes (5): id, class name, member names, member
//     types with their extra type information, library id; then the member values: numbers
//     and bools inline, each text as a BinaryObjectString (6), and every nested object, list
//     or array as a MemberReference (9) to a record that follows later;
//   - the referenced records, first referenced first written: nested objects as
//     ClassWithMembersAndTypes, or ClassWithId (1) when their class was already described; a
//     list as the platform's generic list class (SystemClassWithMembersAndTypes (4), or
//     ClassWithId) with the members "_items" (a reference to the entry array), "_size" and
//     "_version"; arrays of numbers as ArraySinglePrimitive (15), of texts as
//     ArraySingleString (17), of objects as BinaryArray (7) of the class type;
//   - MessageEnd (11).
// The reader accepts, besides these, what other writers of the format produce for such data:
// objects and arrays written inline where a value stands, ClassWithMembers (3) and
// SystemClassWithMembers (2) whose values carry their own record types, MemberPrimitiveTyped
// (8), ObjectNull (10) and the runs ObjectNullMultiple256 (13) / ObjectNullMultiple (14),
// ArraySingleObject (16), list arrays longer than the list's size, shared and forward
// references, and primitive types the data classes do not use (Char, Decimal, TimeSpan,
// DateTime) in members that the declaration does not name.
//
// Reading matches members to declared fields by name (unknown members are skipped, missing
// ones keep their constructor values), checks the class names of objects, converts integers
// between widths with a range check, and reads nulls by the rule the JSON reader shares: a
// null text reads as "", also as an entry of a list of texts; a null list or array reads as
// empty; a null object keeps its constructor value. It refuses, with a DataError naming the byte offset or the field:
// truncated data, unknown or misplaced record types, length fields larger than the data that
// remains, objects nested deeper than kMaxDataDepth, references to undefined objects,
// reference cycles, null entries of lists other than lists of texts, text that is not UTF-8, and records whose shared
// references would expand past a memory budget (64 MiB plus 16 bytes per record byte).
// Memory use is bounded by a small multiple of the record's size. Reading stops at
// MessageEnd: bytes after it are never read.
//
// Owns no state; depends on data_fields.h.
#pragma once

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

#include "toolkit/data/data_fields.h"

namespace toolkit {

// ---- untyped core ----

// Appends the record of the object of class `info` at `object` to `out`. Throws DataError
// for text that is not UTF-8, nesting deeper than kMaxDataDepth or a list past 2^31-1 entries.
void WriteBinaryRecord(const ClassInfo& info, const void* object, std::string& out);
// Fills the object of class `info` at `object` (already default-constructed) from the record
// at the start of `bytes`; returns the record's length in bytes.
std::size_t ReadBinaryRecord(const ClassInfo& info, void* object, std::string_view bytes);
// The same, reading from `in` up to the record's end (the stream's size bounds the lengths).
void ReadBinaryRecord(const ClassInfo& info, void* object, std::istream& in);

// ---- typed front ----

// The record of `data`.
template <DataClassType T>
std::string ToBinaryRecord(const T& data) {
    std::string out;
    WriteBinaryRecord(ClassOf<T>(), &data, out);
    return out;
}

// A new T read from the record at the start of `bytes` (not given Init).
template <DataClassType T>
T FromBinaryRecord(std::string_view bytes) {
    T data{};
    ReadBinaryRecord(ClassOf<T>(), &data, bytes);
    return data;
}

}  // namespace toolkit
