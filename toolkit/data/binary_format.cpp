// toolkit/data/binary_format.cpp — the binary serialization record: writer, reader, binder.
//
// Reading runs in two passes. The reader walks the records up to MessageEnd and keeps every
// object it meets (class objects with their member values, texts, arrays) in a table by
// object id; it never allocates more than the remaining data can fill, and object arrays keep
// only their non-null entries, so a run of two billion nulls costs nothing. The binder then
// walks the declared fields from the root object through the table, following references,
// with a cycle check, a depth limit and a budget on what shared references may expand to.
#include "toolkit/data/binary_format.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "toolkit/data/format_util.h"

namespace toolkit {

namespace {

using detail::ValuePath;

// ---- the format's enumerations ----

enum class RecordType : std::uint8_t {
    // The numbers are the bytes that open each record, so they must not be renumbered. Codes 18 to
    // 20 name no record here. MethodCall and MethodReturn have names for the error texts, but
    // neither the top-level loop nor the value reader accepts them.
    SerializedStreamHeader = 0,
    ClassWithId = 1,
    SystemClassWithMembers = 2,
    ClassWithMembers = 3,
    SystemClassWithMembersAndTypes = 4,
    ClassWithMembersAndTypes = 5,
    BinaryObjectString = 6,
    BinaryArray = 7,
    MemberPrimitiveTyped = 8,
    MemberReference = 9,
    ObjectNull = 10,
    MessageEnd = 11,
    BinaryLibrary = 12,
    ObjectNullMultiple256 = 13,
    ObjectNullMultiple = 14,
    ArraySinglePrimitive = 15,
    ArraySingleObject = 16,
    ArraySingleString = 17,
    MethodCall = 21,
    MethodReturn = 22,
};

// Tells how a member or array entry is stored. A Primitive member is written as bare bytes with no
// record type in front, so an Int32 takes exactly 4 bytes; a member of another type begins with a
// record type byte. Mixing the two up would make the reader lose its place in the data.
enum class BinaryType : std::uint8_t {
    Primitive = 0,
    String = 1,
    Object = 2,
    SystemClass = 3,
    Class = 4,
    ObjectArray = 5,
    StringArray = 6,
    PrimitiveArray = 7,
};

// Code 4 is unassigned. Null doubles as the mark for "no primitive here": PrimitiveOf returns it
// for texts, objects and sequences, and MemberType starts with it. Reader::Primitive refuses codes
// above 16, so neither Null nor String comes in from the data.
enum class PrimitiveType : std::uint8_t {
    Boolean = 1,
    Byte = 2,
    Char = 3,
    Decimal = 5,
    Double = 6,
    Int16 = 7,
    Int32 = 8,
    Int64 = 9,
    SByte = 10,
    Single = 11,
    TimeSpan = 12,
    DateTime = 13,
    UInt16 = 14,
    UInt32 = 15,
    UInt64 = 16,
    Null = 17,
    String = 18,
};

// BinaryArray's array shapes.
constexpr std::uint8_t kArraySingle = 0;
constexpr std::uint8_t kArrayRectangular = 2;
// The reader compares shapes by size as well as by equality: 3 and above carry a lower bound, and
// anything above 5 is invalid. Shapes 1 and 4 have no constant here, yet they pass those tests and
// are read like 0 and 3 when the rank is 1.
constexpr std::uint8_t kArraySingleOffset = 3;
constexpr std::uint8_t kArrayRectangularOffset = 5;

// Completes the type name of scalar and text entries inside a written list class name. The reader
// does not compare it, since BindList looks at the start of the class name alone.
constexpr std::string_view kSystemLibrary = "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
// Serves both directions: ListClassName puts it at the front of the written class name, and
// BindList takes a class for a list when its name starts with it.
constexpr std::string_view kListClass = "System.Collections.Generic.List`1";

// Returns null for a number outside the format. Reader::Misplaced relies on that to tell an
// unknown record from a known one in the wrong place, so a new record type needs its name here
// too.
const char* RecordTypeName(std::uint8_t t) {
    switch (t) {
        case 0: return "SerializedStreamHeader";
        case 1: return "ClassWithId";
        case 2: return "SystemClassWithMembers";
        case 3: return "ClassWithMembers";
        case 4: return "SystemClassWithMembersAndTypes";
        case 5: return "ClassWithMembersAndTypes";
        case 6: return "BinaryObjectString";
        case 7: return "BinaryArray";
        case 8: return "MemberPrimitiveTyped";
        case 9: return "MemberReference";
        case 10: return "ObjectNull";
        case 11: return "MessageEnd";
        case 12: return "BinaryLibrary";
        case 13: return "ObjectNullMultiple256";
        case 14: return "ObjectNullMultiple";
        case 15: return "ArraySinglePrimitive";
        case 16: return "ArraySingleObject";
        case 17: return "ArraySingleString";
        case 21: return "MethodCall";
        case 22: return "MethodReturn";
        default: return nullptr;
    }
}

const char* PrimitiveName(PrimitiveType p) {
    switch (p) {
        case PrimitiveType::Boolean: return "Boolean";
        case PrimitiveType::Byte: return "Byte";
        case PrimitiveType::Char: return "Char";
        case PrimitiveType::Decimal: return "Decimal";
        case PrimitiveType::Double: return "Double";
        case PrimitiveType::Int16: return "Int16";
        case PrimitiveType::Int32: return "Int32";
        case PrimitiveType::Int64: return "Int64";
        case PrimitiveType::SByte: return "SByte";
        case PrimitiveType::Single: return "Single";
        case PrimitiveType::TimeSpan: return "TimeSpan";
        case PrimitiveType::DateTime: return "DateTime";
        case PrimitiveType::UInt16: return "UInt16";
        case PrimitiveType::UInt32: return "UInt32";
        case PrimitiveType::UInt64: return "UInt64";
        case PrimitiveType::Null: return "Null";
        case PrimitiveType::String: return "String";
    }
    // The switch covers every enumerator, so this is reached only by a number cast from outside
    // the list, such as 4.
    return "unknown";
}

// Byte width of a fixed-width primitive; 0 for Char and Decimal, whose width varies.
std::size_t PrimitiveWidth(PrimitiveType p) {
    // Null and String also give 0, so callers must not treat the result as a size without thought;
    // PrimitiveEntries takes 0 as the sign to read entries one by one. TimeSpan and DateTime have
    // a width so that the reader can get past them, although BindScalar stores neither in a field.
    switch (p) {
        case PrimitiveType::Boolean:
        case PrimitiveType::Byte:
        case PrimitiveType::SByte: return 1;
        case PrimitiveType::Int16:
        case PrimitiveType::UInt16: return 2;
        case PrimitiveType::Int32:
        case PrimitiveType::UInt32:
        case PrimitiveType::Single: return 4;
        case PrimitiveType::Int64:
        case PrimitiveType::UInt64:
        case PrimitiveType::Double:
        case PrimitiveType::TimeSpan:
        case PrimitiveType::DateTime: return 8;
        default: return 0;
    }
}

// Texts, objects, lists and arrays have no primitive code and give Null. The writer tests IsScalar
// before it writes the result as a type byte.
PrimitiveType PrimitiveOf(FieldKind k) {
    switch (k) {
        case FieldKind::Bool: return PrimitiveType::Boolean;
        case FieldKind::SByte: return PrimitiveType::SByte;
        case FieldKind::Byte: return PrimitiveType::Byte;
        case FieldKind::Int16: return PrimitiveType::Int16;
        case FieldKind::UInt16: return PrimitiveType::UInt16;
        case FieldKind::Int32: return PrimitiveType::Int32;
        case FieldKind::UInt32: return PrimitiveType::UInt32;
        case FieldKind::Int64: return PrimitiveType::Int64;
        case FieldKind::UInt64: return PrimitiveType::UInt64;
        case FieldKind::Single: return PrimitiveType::Single;
        case FieldKind::Double: return PrimitiveType::Double;
        default: return PrimitiveType::Null;
    }
}

// The platform name of the type of an entry, as it appears in a generic list's class name.
std::string EntryTypeName(const TypeInfo& e) {
    // A class entry is named by its type and library, "Type, Library"; a scalar or text entry by
    // "System." and its kind's name, followed by the system library.
    if (e.kind == FieldKind::Object) {
        const ClassInfo& c = e.classInfo();
        return c.typeName + ", " + c.libraryName;
    }
    return std::string("System.") + FieldKindName(e.kind) + ", " + std::string(kSystemLibrary);
}

// The doubled brackets are part of the name: the outer pair encloses the list of type arguments,
// the inner pair the one argument, whose own name contains commas.
std::string ListClassName(const TypeInfo& e) { return std::string(kListClass) + "[[" + EntryTypeName(e) + "]]"; }

// ======================================================================================
// Writing
// ======================================================================================

class Writer {
public:
    // Appends to the caller's string and does not clear it, so an error part way leaves the bytes
    // written so far. A Writer serves one record: its ids start at 1, which the header's root id
    // counts on.
    explicit Writer(std::string& out) : out_(out) {}

    // Writes the header and the root, then empties the queue of postponed objects until no record
    // adds another. Nested objects are written as references and queued, so the output runs level
    // by level and the call stack does not grow with the nesting of the data.
    void Write(const ClassInfo& info, const void* object) {
        // SerializationHeader: root id 1, header id -1, version 1.0.
        Byte(static_cast<std::uint8_t>(RecordType::SerializedStreamHeader));
        Int32(1);
        Int32(-1);
        Int32(1);
        Int32(0);
        // This is the first id drawn and therefore 1, the number already written as the root id.
        // Nothing may draw an id before it, not even a library, because libraries use the same
        // counter.
        const std::int32_t root = NewId(nullptr);
        WriteObject(info, object, root, nullptr, 1);
        while (!pending_.empty()) {
            // The entry is copied before pop_front destroys it; writing it may also push new
            // entries onto the same queue.
            const Pending p = pending_.front();
            pending_.pop_front();
            if (p.kind == Pending::Object) WriteObject(p.type->classInfo(), p.ptr, p.id, p.path, p.depth);
            else if (p.kind == Pending::List) WriteList(*p.type, p.ptr, p.id, p.path, p.depth);
            else WriteArray(*p.type, p.ptr, p.id, p.path, p.depth);
        }
        Byte(static_cast<std::uint8_t>(RecordType::MessageEnd));
    }

private:
    // Something whose id already stands in a MemberReference but whose own record is still to
    // come. `ptr` points into the caller's object, which must therefore stay unchanged until Write
    // returns, and `path` points into paths_ or is null.
    struct Pending {
        enum Kind { Object, List, Array } kind;
        const TypeInfo* type;  // Object: the object's type; List and Array: the sequence type
        const void* ptr;
        std::int32_t id;
        int depth;
        const ValuePath* path;
    };

    // Puts the path of the field in front of the problem, so every error that has a path tells
    // where in the object the bad value sits.
    [[noreturn]] static void Fail(const ValuePath* path, const std::string& problem) {
        throw DataError(detail::FieldPrefix(path) + problem);
    }

    // ---- bytes ----
    void Byte(std::uint8_t b) { out_.push_back(static_cast<char>(b)); }
    void Int32(std::int32_t v) { Le(static_cast<std::uint32_t>(v), 4); }
    // Takes the bytes by shifting, lowest first, so the result is the same on a host of either
    // byte order: Le(0x0102, 2) writes 02 01.
    void Le(std::uint64_t v, int width) {
        for (int i = 0; i < width; ++i) out_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
    // Writes the length in bytes, not characters, and then the text. The limit keeps the length
    // within 31 bits, the most that Reader::Text accepts back.
    void Text(std::string_view s, const ValuePath* path) {
        if (s.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            Fail(path, "the text is longer than 2147483647 bytes");
        auto n = static_cast<std::uint32_t>(s.size());
        // Seven bits go into each byte, lowest first, and the top bit says that more follow. A
        // length of 300 gives AC 02: 300 & 127 is 44, with the top bit 172 (AC), and 300 >> 7 is
        // 2. The test stands at the end so that an empty text still writes its one zero byte.
        do {
            std::uint8_t b = n & 0x7F;
            n >>= 7;
            if (n != 0) b |= 0x80;
            Byte(b);
        } while (n != 0);
        out_.append(s.data(), s.size());
    }
    void Scalar(FieldKind kind, const void* src) {
        switch (kind) {
            case FieldKind::Bool: Byte(*static_cast<const bool*>(src) ? 1 : 0); return;
            case FieldKind::Single: {
                // The bits are copied rather than converted, so negative zero and NaN values reach
                // the record unchanged.
                std::uint32_t bits;
                std::memcpy(&bits, src, 4);
                Le(bits, 4);
                return;
            }
            case FieldKind::Double: {
                std::uint64_t bits;
                std::memcpy(&bits, src, 8);
                Le(bits, 8);
                return;
            }
            // Le writes just the low bytes that the kind is wide, so a negative Int16 gives its
            // two bytes whatever stands above them in the 64-bit value.
            default: Le(detail::LoadUnsigned(kind, src), static_cast<int>(TypeWidth(kind)));
        }
    }
    static std::size_t TypeWidth(FieldKind kind) { return PrimitiveWidth(PrimitiveOf(kind)); }

    // One counter numbers objects, lists, arrays, texts and libraries, so no two of them share an
    // id. It stops before 2147483647 is handed out, since the increment after that would overflow.
    std::int32_t NewId(const ValuePath* path) {
        if (nextId_ == std::numeric_limits<std::int32_t>::max()) Fail(path, "the data holds more objects than a record can number");
        return nextId_++;
    }
    // The copy still points to its parent path, which is null or was itself kept earlier, so a
    // queued record can spell out its whole path long after the calling function has returned. A
    // deque does not move its elements when it grows at the end; a vector would leave these
    // pointers dangling.
    const ValuePath* Keep(const ValuePath& p) {
        paths_.push_back(p);
        return &paths_.back();
    }

    // ---- libraries ----
    void EnsureLibrary(const std::string& name) {
        // Writes a whole record at once, so it must be called before the first byte of the record
        // that needs the library. LibraryId later looks the name up with at(), which throws if
        // this step was left out.
        if (libraries_.count(name) != 0) return;
        const std::int32_t id = NewId(nullptr);
        libraries_.emplace(name, id);
        Byte(static_cast<std::uint8_t>(RecordType::BinaryLibrary));
        Int32(id);
        Text(name, nullptr);
    }
    // Libraries named by the member type information of a field of this type.
    void EnsureLibrariesOf(const TypeInfo& t) {
        // Lists are left out on purpose: the type information of a list member holds a class name
        // but no library id. WriteList takes care of the library of its entries when the list
        // itself is written.
        if (t.kind == FieldKind::Object) EnsureLibrary(t.classInfo().libraryName);
        else if (t.kind == FieldKind::Array && t.element->kind == FieldKind::Object) EnsureLibrary(t.element->classInfo().libraryName);
    }
    std::int32_t LibraryId(const std::string& name) const { return libraries_.at(name); }

    // ---- member type information ----
    static BinaryType ArrayBinaryType(const TypeInfo& e) {
        if (e.IsScalar()) return BinaryType::PrimitiveArray;
        if (e.kind == FieldKind::String) return BinaryType::StringArray;
        return BinaryType::Class;  // an array of a class is typed by its class name plus "[]"
    }
    // Must agree with MemberAdditionalInfo: the type byte chosen here tells the reader which extra
    // information to expect later, so a change to one needs the matching change to the other.
    static BinaryType MemberBinaryType(const TypeInfo& t) {
        if (t.IsScalar()) return BinaryType::Primitive;
        switch (t.kind) {
            case FieldKind::String: return BinaryType::String;
            case FieldKind::Object: return BinaryType::Class;
            case FieldKind::List: return BinaryType::SystemClass;
            default: return ArrayBinaryType(*t.element);
        }
    }
    // Text entries add nothing, because StringArray says it all. The library id must already have
    // been given out, as LibraryId does not create one.
    void ArrayAdditionalInfo(const TypeInfo& e) {
        if (e.IsScalar()) {
            Byte(static_cast<std::uint8_t>(PrimitiveOf(e.kind)));
        } else if (e.kind == FieldKind::Object) {
            const ClassInfo& c = e.classInfo();
            Text(c.typeName + "[]", nullptr);
            Int32(LibraryId(c.libraryName));
        }
    }
    // Writes what must follow the type byte: the primitive code for a scalar, nothing for a text,
    // a class name and library id for an object, and a class name alone for a list, whose type
    // counts as a system class.
    void MemberAdditionalInfo(const TypeInfo& t) {
        if (t.IsScalar()) {
            Byte(static_cast<std::uint8_t>(PrimitiveOf(t.kind)));
            return;
        }
        switch (t.kind) {
            case FieldKind::String: return;
            case FieldKind::Object: {
                const ClassInfo& c = t.classInfo();
                Text(c.typeName, nullptr);
                Int32(LibraryId(c.libraryName));
                return;
            }
            case FieldKind::List: Text(ListClassName(*t.element), nullptr); return;
            default: ArrayAdditionalInfo(*t.element); return;
        }
    }

    // ---- records ----
    void StringRecord(const std::string& s, const ValuePath* path) {
        // The check runs before the record's first byte. The reader refuses invalid UTF-8, so
        // writing it would give a record that could not be read back.
        const std::size_t bad = detail::FindInvalidUtf8(s);
        if (bad != std::string::npos) Fail(path, "the text is not valid UTF-8 (byte " + std::to_string(bad) + ")");
        Byte(static_cast<std::uint8_t>(RecordType::BinaryObjectString));
        // Each text takes an id of its own although this writer never refers back to it; equal
        // texts are written in full each time.
        Int32(NewId(path));
        Text(s, path);
    }

    // Leaves five bytes in the current record, the record type and the id, and postpones the rest.
    // The reference thus points forward to a record not yet written, which works because the
    // reader looks references up after the whole record is read.
    void Reference(Pending::Kind kind, const TypeInfo& t, const void* ptr, const ValuePath& step, int depth) {
        const std::int32_t id = NewId(&step);
        Byte(static_cast<std::uint8_t>(RecordType::MemberReference));
        Int32(id);
        pending_.push_back(Pending{kind, &t, ptr, id, depth, Keep(step)});
    }

    void MemberValue(const TypeInfo& t, const void* ptr, const ValuePath& step, int depth) {
        // Scalars have no record type byte: the class description has already told the reader
        // their primitive type and so their width.
        if (t.IsScalar()) return Scalar(t.kind, ptr);
        switch (t.kind) {
            case FieldKind::String: return StringRecord(*static_cast<const std::string*>(ptr), &step);
            // Depth counts class objects only. A list or array keeps the depth of its owner, and
            // WriteArray adds one for each object entry, so an object in a list of the root stands
            // at depth 2, the same as one held directly.
            case FieldKind::Object: return Reference(Pending::Object, t, ptr, step, depth + 1);
            case FieldKind::List: return Reference(Pending::List, t, ptr, step, depth);
            default: return Reference(Pending::Array, t, ptr, step, depth);
        }
    }

    // A class object: ClassWithMembersAndTypes the first time its class appears, then ClassWithId.
    void WriteObject(const ClassInfo& info, const void* object, std::int32_t id, const ValuePath* path, int depth) {
        if (depth > kMaxDataDepth) Fail(path, "objects are nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
        // The libraries of the class and of its fields are written first, because the class record
        // below names their ids and cannot be interrupted by another record.
        EnsureLibrary(info.libraryName);
        for (const FieldInfo& f : info.fields) EnsureLibrariesOf(*f.type);
        // The key is the address of the ClassInfo and the value the id of the first object written
        // with it. If the first object has id 1 and a later one of the same class id 5, the later
        // one is written as 5 and then 1, without repeating names and types.
        const auto [it, fresh] = metadata_.try_emplace(&info, id);
        if (fresh) {
            Byte(static_cast<std::uint8_t>(RecordType::ClassWithMembersAndTypes));
            Int32(id);
            Text(info.typeName, path);
            Int32(static_cast<std::int32_t>(info.fields.size()));
            // The format wants all names, then all type bytes, then all additional information,
            // hence three passes over the same fields instead of one.
            for (const FieldInfo& f : info.fields) Text(f.name, path);
            for (const FieldInfo& f : info.fields) Byte(static_cast<std::uint8_t>(MemberBinaryType(*f.type)));
            for (const FieldInfo& f : info.fields) MemberAdditionalInfo(*f.type);
            Int32(LibraryId(info.libraryName));
        } else {
            Byte(static_cast<std::uint8_t>(RecordType::ClassWithId));
            Int32(id);
            Int32(it->second);
        }
        // The values carry no names; they are matched to the names by position, so this loop must
        // visit the fields in the same order as the description above.
        for (const FieldInfo& f : info.fields) MemberValue(*f.type, f.Address(object), ValuePath{path, &f.name, 0}, depth);
    }

    // A list: the generic list class with its entry array, size and version.
    void WriteList(const TypeInfo& t, const void* seq, std::int32_t id, const ValuePath* path, int depth) {
        const TypeInfo& e = *t.element;
        const std::size_t n = t.count(seq);
        if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            Fail(path, "the list holds more than 2147483647 entries");
        // The entry's library must exist before the list record starts, because the additional
        // information of `_items` may name its id.
        if (e.kind == FieldKind::Object) EnsureLibrary(e.classInfo().libraryName);
        // Lists share the metadata table with classes but are keyed by the address of their
        // sequence type, so a second list written through the same type description refers back to
        // the first.
        const auto [it, fresh] = metadata_.try_emplace(&t, id);
        if (fresh) {
            // A system class record ends without a library id, unlike the class record in
            // WriteObject.
            Byte(static_cast<std::uint8_t>(RecordType::SystemClassWithMembersAndTypes));
            Int32(id);
            Text(ListClassName(e), path);
            Int32(3);
            Text("_items", path);
            Text("_size", path);
            Text("_version", path);
            // The three type bytes stand together and their additional information follows in the
            // same order: the array's entry type, then Int32 twice.
            Byte(static_cast<std::uint8_t>(ArrayBinaryType(e)));
            Byte(static_cast<std::uint8_t>(BinaryType::Primitive));
            Byte(static_cast<std::uint8_t>(BinaryType::Primitive));
            ArrayAdditionalInfo(e);
            Byte(static_cast<std::uint8_t>(PrimitiveType::Int32));
            Byte(static_cast<std::uint8_t>(PrimitiveType::Int32));
        } else {
            Byte(static_cast<std::uint8_t>(RecordType::ClassWithId));
            Int32(id);
            Int32(it->second);
        }
        // The array needs an id of its own, apart from the list's, as the two are separate records
        // joined by this reference.
        const std::int32_t items = NewId(path);
        Byte(static_cast<std::uint8_t>(RecordType::MemberReference));
        Int32(items);
        // The size equals the length of the array queued below, with no spare places; a list of 3
        // entries gets an array of 3.
        Int32(static_cast<std::int32_t>(n));  // _size
        Int32(0);                             // _version
        // The same sequence is queued again, now as an array. Path and depth are passed on
        // unchanged, so errors in the entries name the list field and not `_items`.
        pending_.push_back(Pending{Pending::Array, &t, seq, items, depth, path});
    }

    // The entries of a list or an array field.
    void WriteArray(const TypeInfo& t, const void* seq, std::int32_t id, const ValuePath* path, int depth) {
        const TypeInfo& e = *t.element;
        const std::size_t n = t.count(seq);
        if (n > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
            Fail(path, "the array holds more than 2147483647 entries");
        // Scalar entries follow the length and the type code as bare bytes, without a record each;
        // an empty array consists of the record type, id, length and code alone.
        if (e.IsScalar()) {
            Byte(static_cast<std::uint8_t>(RecordType::ArraySinglePrimitive));
            Int32(id);
            Int32(static_cast<std::int32_t>(n));
            Byte(static_cast<std::uint8_t>(PrimitiveOf(e.kind)));
            if (e.kind == FieldKind::Bool) {
                // Booleans are fetched by value and not by address like other entries, and are
                // written as 0 or 1, the only values the reader takes.
                for (std::size_t i = 0; i < n; ++i) Byte(t.getBool(seq, i) ? 1 : 0);
            } else if (n > 0) {
                // Entries sit side by side in the vector; on a little-endian host they are the record's bytes.
                if constexpr (std::endian::native == std::endian::little) {
                    // Copies the whole block at once, which works because the entry size in memory
                    // is the width in the record. The test for n > 0 above matters, since an empty
                    // sequence has no entry 0 to take the address of.
                    out_.append(static_cast<const char*>(t.citem(seq, 0)), n * e.size);
                } else {
                    for (std::size_t i = 0; i < n; ++i) Scalar(e.kind, t.citem(seq, i));
                }
            }
            return;
        }
        if (e.kind == FieldKind::String) {
            // Texts are written in full inside the array, each with its own id, so nothing is
            // queued here.
            Byte(static_cast<std::uint8_t>(RecordType::ArraySingleString));
            Int32(id);
            Int32(static_cast<std::int32_t>(n));
            for (std::size_t i = 0; i < n; ++i) {
                const ValuePath step{path, nullptr, i};
                StringRecord(*static_cast<const std::string*>(t.citem(seq, i)), &step);
            }
            return;
        }
        // Objects go into a BinaryArray of references. The objects themselves are queued and
        // follow after the records already waiting.
        const ClassInfo& c = e.classInfo();
        EnsureLibrary(c.libraryName);
        Byte(static_cast<std::uint8_t>(RecordType::BinaryArray));
        Int32(id);
        Byte(kArraySingle);
        Int32(1);  // rank
        Int32(static_cast<std::int32_t>(n));
        Byte(static_cast<std::uint8_t>(BinaryType::Class));
        Text(c.typeName, path);
        Int32(LibraryId(c.libraryName));
        // Each entry gets a path with its index, so an error in a postponed object can still name
        // its place in the array.
        for (std::size_t i = 0; i < n; ++i) Reference(Pending::Object, e, t.citem(seq, i), ValuePath{path, nullptr, i}, depth + 1);
    }

    std::string& out_;
    std::int32_t nextId_ = 1;
    std::map<std::string, std::int32_t, std::less<>> libraries_;
    // An entry is made when the first record of a type is written, and ClassWithId records depend
    // on it to name an object the reader has already met.
    std::unordered_map<const void*, std::int32_t> metadata_;  // ClassInfo or list type -> id of its first object
    std::deque<Pending> pending_;
    std::deque<ValuePath> paths_;  // stable storage for the paths of pending records
};

// ======================================================================================
// Reading: the source of bytes
// ======================================================================================

class Source {
public:
    // Keeps a pointer into the caller's bytes without copying them, so they must stay in place for
    // as long as the Source is read.
    explicit Source(std::string_view bytes) : data_(bytes.data()), size_(bytes.size()) {}
    explicit Source(std::istream& in) : in_(&in), size_(kUnknown) {
        // A seekable stream tells its size, which bounds every length field; otherwise the
        // reads themselves find the end.
        const auto start = in.tellg();
        // A stream that cannot tell its position is read from where it stands with an unknown
        // size; clear() drops any error state so that the reads can go on.
        if (start == std::streampos(-1)) {
            in.clear();
            return;
        }
        if (in.seekg(0, std::ios::end)) {
            const auto end = in.tellg();
            // The size is counted from the current position and not from the beginning of the
            // stream, so offsets in error texts are relative to the start of the record.
            if (end != std::streampos(-1) && end >= start) size_ = static_cast<std::uint64_t>(end - start);
        }
        // Finding the end may have left error flags set, which would make the seek back to the
        // start and the later reads fail.
        in.clear();
        in.seekg(start);
    }

    std::uint64_t Offset() const { return pos_; }
    // Bytes left, or a huge number when the stream's size is unknown.
    std::uint64_t Remaining() const { return size_ == kUnknown ? kUnknown : size_ - pos_; }

    void Read(void* dst, std::size_t n, const char* what) {
        // This test is what keeps the memcpy inside the given bytes. With an unknown size it does
        // not trigger, and the stream's own count below finds the end.
        if (n > Remaining()) Truncated(what);
        if (in_ == nullptr) {
            std::memcpy(dst, data_ + pos_, n);
        } else {
            in_->read(static_cast<char*>(dst), static_cast<std::streamsize>(n));
            if (static_cast<std::size_t>(in_->gcount()) != n) {
                // Counts the bytes that did arrive, so that the message gives the place where the
                // data really ended. `what` names the item being read, for the same message.
                pos_ += static_cast<std::uint64_t>(in_->gcount());
                Truncated(what);
            }
        }
        pos_ += n;
    }

    // Appends n bytes to `out` in pieces, so a stream of unknown size never makes the
    // reader allocate more than the data it really holds.
    template <class Buffer>
    void ReadInto(Buffer& out, std::size_t n, const char* what) {
        if (n > Remaining()) Truncated(what);
        constexpr std::size_t kPiece = 1 << 16;
        while (n > 0) {
            // With a known size the length has just been checked, so one piece is enough. With an
            // unknown size at most 65536 bytes are added at a time: a claimed gigabyte with 100
            // bytes behind it fails after the first piece.
            const std::size_t k = size_ == kUnknown ? std::min(n, kPiece) : n;
            const std::size_t at = out.size();
            out.resize(at + k);
            Read(&out[at], k, what);
            n -= k;
        }
    }

    [[noreturn]] void Truncated(const char* what) const {
        // When the size is unknown, the bytes counted so far mark the end; otherwise the known
        // size does, even if reading stopped earlier.
        throw DataError("the record is cut short: the data ends at byte " + std::to_string(size_ == kUnknown ? pos_ : size_) +
                        " in the middle of " + what);
    }

private:
    // The largest possible number, so that a test such as `n > Remaining()` lets every length
    // through when the size is not known.
    static constexpr std::uint64_t kUnknown = std::numeric_limits<std::uint64_t>::max();
    const char* data_ = nullptr;
    std::istream* in_ = nullptr;
    std::uint64_t size_;
    std::uint64_t pos_ = 0;
};

// ======================================================================================
// Reading: the table of objects
// ======================================================================================

struct MemberType {
    BinaryType type = BinaryType::Object;
    PrimitiveType primitive = PrimitiveType::Null;  // Primitive and PrimitiveArray
};

// One description is shared by all objects of a class written through ClassWithId. `memberTypes`
// runs parallel to `memberNames`; without types, each member value must come as a full record.
struct ClassMeta {
    std::string name;
    std::vector<std::string> memberNames;
    bool typed = false;
    std::vector<MemberType> memberTypes;  // when typed
};

// One value: null, a primitive, or a reference to an object of the table (every object
// written inline gets its id too).
struct Value {
    // The tag decides which of the other fields count: `ref` for a reference, `primitive` and
    // `bits` for a primitive, none for null.
    enum Tag : std::uint8_t { Null, Primitive, Reference } tag = Null;
    PrimitiveType primitive = PrimitiveType::Null;
    std::int32_t ref = 0;
    std::uint64_t bits = 0;  // integers sign- or zero-extended; Single and Double as their IEEE bits
};

// The kind decides which fields are filled; the others stay empty. `length` can be far greater
// than `entries.size()`, because nulls are counted but not stored.
struct Object {
    enum Kind : std::uint8_t { Class, String, PrimitiveArray, ObjectArray } kind = Class;
    std::shared_ptr<const ClassMeta> meta;                 // Class
    std::vector<Value> members;                            // Class, in the metadata's order
    std::string text;                                      // String
    PrimitiveType primitive = PrimitiveType::Null;         // PrimitiveArray
    std::uint32_t length = 0;                              // arrays
    std::vector<unsigned char> raw;                        // PrimitiveArray: length * width bytes
    std::vector<std::pair<std::uint32_t, Value>> entries;  // ObjectArray: the non-null entries, by index
};

// Used in error texts. For a class object it needs `meta`, which the reader sets right after it
// enters the object in the table.
std::string Describe(const Object& o) {
    switch (o.kind) {
        case Object::Class: return "an object of class '" + o.meta->name + "'";
        case Object::String: return "a text";
        case Object::PrimitiveArray: return std::string("an array of ") + PrimitiveName(o.primitive) + " values";
        default: return "an array of objects";
    }
}

// Expects at least as many bytes at `b` as the type is wide, and puts them together lowest first
// whatever the host's byte order.
Value DecodePrimitive(PrimitiveType p, const unsigned char* b) {
    Value v;
    v.tag = Value::Primitive;
    v.primitive = p;
    const std::size_t w = PrimitiveWidth(p);
    std::uint64_t u = 0;
    for (std::size_t i = 0; i < w; ++i) u |= static_cast<std::uint64_t>(b[i]) << (8 * i);
    switch (p) {
        case PrimitiveType::SByte: u = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int8_t>(u))); break;
        // Sign extension lets later code treat every signed width as an Int64: the bytes FE FF
        // give 0xFFFE, which as Int16 is -2 and fills the upper bits with ones. Int64 already
        // takes all 64 bits and needs no such step.
        case PrimitiveType::Int16: u = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int16_t>(u))); break;
        case PrimitiveType::Int32: u = static_cast<std::uint64_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(u))); break;
        default: break;
    }
    v.bits = u;
    return v;
}

// The first pass. Parse is to be called once; it fills `objects` and `rootId` and leaves
// references as plain ids, since the target may come later in the data. It checks the form of the
// records but knows nothing of the declared fields.
class Reader {
public:
    explicit Reader(Source& src) : src_(src) {}

    // Taken from the header without a check; whether that object exists is settled in
    // Binder::Root, after all records are read.
    std::int32_t rootId = 0;
    // Nested records add to this table while Members still holds a reference to the outer object.
    // That works because an unordered_map does not move its elements when it grows; a vector or an
    // open-addressing table would break it.
    std::unordered_map<std::int32_t, Object> objects;

    // Reads the records from the header to MessageEnd.
    void Parse() {
        const std::uint64_t start = src_.Offset();
        const std::uint8_t first = U8("the record type of the header");
        if (first != static_cast<std::uint8_t>(RecordType::SerializedStreamHeader))
            Fail(start, "the data does not begin with a serialization header (it begins with record type " + TypeText(first) + ")");
        rootId = I32("the header's root id");
        // Read to get past it; its value is not used.
        I32("the header's header id");
        const std::int32_t major = I32("the header's major version");
        const std::int32_t minor = I32("the header's minor version");
        if (major != 1 || minor != 0)
            Fail(start, "unsupported format version " + std::to_string(major) + "." + std::to_string(minor) + " (only 1.0 is defined)");
        // Runs until MessageEnd. Without that record the read of the next type byte fails as cut
        // short, so an incomplete record is not taken for a whole one.
        for (;;) {
            const std::uint64_t at = src_.Offset();
            const std::uint8_t t = U8("a record type");
            switch (static_cast<RecordType>(t)) {
                // Stops right after this byte, so data that follows the record stays unread for
                // the caller.
                case RecordType::MessageEnd: return;
                case RecordType::BinaryLibrary: Library(at); break;
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                case RecordType::BinaryObjectString:
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                // Objects at the top level start at depth 1. Nulls, references and single
                // primitives have no owner here and fall to the default.
                case RecordType::ArraySingleString: ObjectRecord(t, at, 1); break;
                default: Misplaced(t, at, "between the top-level records");
            }
        }
    }

    std::uint64_t Consumed() const { return src_.Offset(); }

private:
    [[noreturn]] static void Fail(std::uint64_t at, const std::string& problem) {
        throw DataError(problem + " (at byte " + std::to_string(at) + ")");
    }
    // Gives the number and, when it is known, the name, such as "5 (ClassWithMembersAndTypes)".
    static std::string TypeText(std::uint8_t t) {
        const char* name = RecordTypeName(t);
        return std::to_string(t) + (name != nullptr ? std::string(" (") + name + ")" : std::string());
    }
    [[noreturn]] static void Misplaced(std::uint8_t t, std::uint64_t at, const char* where) {
        if (RecordTypeName(t) == nullptr) Fail(at, "unknown record type " + std::to_string(t));
        Fail(at, "record type " + TypeText(t) + " cannot stand " + where);
    }

    // ---- fields of records ----
    std::uint8_t U8(const char* what) {
        std::uint8_t b;
        src_.Read(&b, 1, what);
        return b;
    }
    std::int32_t I32(const char* what) {
        unsigned char b[4];
        src_.Read(b, 4, what);
        // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
        // more shifted by 24 would not fit.
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) | static_cast<std::uint32_t>(b[1]) << 8 |
                                         static_cast<std::uint32_t>(b[2]) << 16 | static_cast<std::uint32_t>(b[3]) << 24);
    }
    // A count that must not be negative.
    std::uint32_t Count(const char* what) {
        // The offset is taken before the read, so the message points at the number itself. The
        // bytes FF FF FF FF read as -1 and are refused here instead of becoming a length of four
        // billion.
        const std::uint64_t at = src_.Offset();
        const std::int32_t n = I32(what);
        if (n < 0) Fail(at, std::string("negative ") + what + " " + std::to_string(n));
        return static_cast<std::uint32_t>(n);
    }
    // A length-prefixed UTF-8 text.
    std::string Text(const char* what) {
        const std::uint64_t at = src_.Offset();
        std::uint32_t n = 0;
        for (int i = 0;; ++i) {
            const std::uint8_t b = U8(what);
            // Four bytes give 28 bits, so a fifth may add just 3 more to stay within 31. The test
            // also refuses a fifth byte with its top bit set, which ends the loop after five bytes
            // at the latest.
            if (i == 4 && b > 0x07) Fail(at, std::string("the length of ") + what + " is out of range");
            n |= static_cast<std::uint32_t>(b & 0x7F) << (7 * i);
            if ((b & 0x80) == 0) break;
        }
        // The length is compared with what is left before any memory is taken for the text.
        if (n > src_.Remaining())
            Fail(at, std::string("the length of ") + what + " (" + std::to_string(n) + " bytes) runs past the end of the data (" +
                         std::to_string(src_.Remaining()) + " bytes remain)");
        std::string s;
        src_.ReadInto(s, n, what);
        const std::size_t bad = detail::FindInvalidUtf8(s);
        if (bad != std::string::npos) Fail(at, std::string("") + what + " is not valid UTF-8");
        return s;
    }
    PrimitiveType Primitive(const char* what) {
        const std::uint64_t at = src_.Offset();
        const std::uint8_t p = U8(what);
        if (p == 0 || p == 4 || p > 16) Fail(at, "invalid primitive type " + std::to_string(p) + " for " + what);
        return static_cast<PrimitiveType>(p);
    }
    // One primitive value as the format stores it.
    Value PrimitiveValue(PrimitiveType p, const char* what) {
        const std::uint64_t at = src_.Offset();
        Value v;
        v.tag = Value::Primitive;
        v.primitive = p;
        if (p == PrimitiveType::Decimal) {
            // Has to be read although the value is dropped, as the next item begins after it. A
            // field bound to such a value fails later, in BindScalar.
            Text(what);  // a decimal number as text; no declared field takes one
            return v;
        }
        if (p == PrimitiveType::Char) {
            unsigned char b[4];
            b[0] = U8(what);
            // The first byte tells the length: E2 82 AC starts with E2 and so has three bytes. A
            // stray continuation byte such as 80 is counted as two and then refused by the UTF-8
            // check.
            const std::size_t len = b[0] < 0x80 ? 1 : b[0] >= 0xF0 ? 4 : b[0] >= 0xE0 ? 3 : 2;
            if (len > 1) src_.Read(b + 1, len - 1, what);
            if (detail::FindInvalidUtf8(std::string_view(reinterpret_cast<const char*>(b), len)) != std::string::npos)
                Fail(at, std::string("") + what + " is not a valid UTF-8 character");
            // Keeps the first byte only; no field kind takes a Char, so the full character is not
            // needed.
            v.bits = b[0];
            return v;
        }
        // Eight bytes are enough for the widest fixed-width primitive.
        unsigned char b[8];
        src_.Read(b, PrimitiveWidth(p), what);
        if (p == PrimitiveType::Boolean && b[0] > 1) Fail(at, "invalid Boolean value " + std::to_string(b[0]) + " in " + what);
        return DecodePrimitive(p, b);
    }
    // Consumes the additional information that belongs to a type byte. Class names and library ids
    // are read and dropped, because the binder judges the objects themselves and not their
    // announced types. Texts, objects and arrays of either have nothing to read.
    MemberType TypeInfoOf(BinaryType bt, const char* what) {
        MemberType m;
        m.type = bt;
        switch (bt) {
            case BinaryType::Primitive:
            case BinaryType::PrimitiveArray: {
                const std::uint64_t at = src_.Offset();
                m.primitive = Primitive(what);
                if (m.primitive == PrimitiveType::Null || m.primitive == PrimitiveType::String)
                    Fail(at, std::string("primitive type ") + PrimitiveName(m.primitive) + " is not allowed for " + what);
                break;
            }
            case BinaryType::SystemClass: Text("a class name in the member types"); break;
            case BinaryType::Class:
                Text("a class name in the member types");
                I32("a library id in the member types");
                break;
            default: break;
        }
        return m;
    }
    BinaryType BinaryTypeByte(const char* what) {
        const std::uint64_t at = src_.Offset();
        const std::uint8_t b = U8(what);
        if (b > 7) Fail(at, "invalid binary type " + std::to_string(b) + " for " + what);
        return static_cast<BinaryType>(b);
    }

    // ---- records ----
    void Library(std::uint64_t at) {
        const std::int32_t id = I32("a library id");
        Text("a library name");
        // Only the id is kept, so that class records can be checked against it. Library ids have
        // their own set and are not compared with object ids.
        if (!libraries_.insert(id).second) Fail(at, "library id " + std::to_string(id) + " is defined twice");
    }

    Object& NewObject(std::int32_t id, std::uint64_t at) {
        // The reference handed back stays valid while further objects are added, and a second
        // definition of an id is an error, so no object is overwritten.
        const auto [it, fresh] = objects.try_emplace(id);
        if (!fresh) Fail(at, "object id " + std::to_string(id) + " is defined twice");
        return it->second;
    }

    // A record that defines an object; returns the object's id.
    std::int32_t ObjectRecord(std::uint8_t t, std::uint64_t at, int depth) {
        // Objects written inside objects make this function call itself through Members and
        // ValueRecord, so the limit also bounds the call stack.
        if (depth > kMaxDataDepth) Fail(at, "records are nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
        const auto type = static_cast<RecordType>(t);
        switch (type) {
            case RecordType::ClassWithId: {
                const std::int32_t id = I32("an object id");
                const std::int32_t metaId = I32("a metadata id");
                // The description must come earlier in the data. Objects may be referred to before
                // they are defined, but without the member types the values that follow could not
                // be read at all.
                const auto meta = metadata_.find(metaId);
                if (meta == metadata_.end())
                    Fail(at, "ClassWithId refers to the class of object " + std::to_string(metaId) + ", which no earlier record describes");
                Object& o = NewObject(id, at);
                o.kind = Object::Class;
                o.meta = meta->second;
                Members(o, at, depth);
                return id;
            }
            case RecordType::SystemClassWithMembers:
            case RecordType::ClassWithMembers:
            case RecordType::SystemClassWithMembersAndTypes:
            case RecordType::ClassWithMembersAndTypes: {
                auto meta = std::make_shared<ClassMeta>();
                const std::int32_t id = I32("an object id");
                meta->name = Text("a class name");
                const std::uint64_t countAt = src_.Offset();
                const std::uint32_t n = Count("member count");
                // Each name takes at least one length byte, so a count above the remaining bytes
                // cannot be right and is refused before the loop.
                if (n > src_.Remaining()) Fail(countAt, "a member count of " + std::to_string(n) + " runs past the end of the data");
                for (std::uint32_t i = 0; i < n; ++i) meta->memberNames.push_back(Text("a member name"));
                meta->typed = type == RecordType::SystemClassWithMembersAndTypes || type == RecordType::ClassWithMembersAndTypes;
                if (meta->typed) {
                    std::vector<BinaryType> kinds;
                    // All type bytes come before any additional information, so they are collected
                    // first and completed in a second loop.
                    for (std::uint32_t i = 0; i < n; ++i) kinds.push_back(BinaryTypeByte("a member's binary type"));
                    for (std::uint32_t i = 0; i < n; ++i) meta->memberTypes.push_back(TypeInfoOf(kinds[i], "a member"));
                }
                // The two system class records carry no library id; reading one here would swallow
                // the first bytes of the member values.
                if (type == RecordType::ClassWithMembers || type == RecordType::ClassWithMembersAndTypes) {
                    const std::uint64_t libAt = src_.Offset();
                    const std::int32_t lib = I32("a library id");
                    if (libraries_.count(lib) == 0)
                        Fail(libAt, "class '" + meta->name + "' names library " + std::to_string(lib) +
                                        ", which no earlier BinaryLibrary record defines");
                }
                Object& o = NewObject(id, at);
                o.kind = Object::Class;
                o.meta = meta;
                // Registered before the members are read, because a member may hold another object
                // of the same class, written as a ClassWithId that names this one.
                metadata_[id] = meta;
                Members(o, at, depth);
                return id;
            }
            case RecordType::BinaryObjectString: {
                const std::int32_t id = I32("an object id");
                Object& o = NewObject(id, at);
                o.kind = Object::String;
                o.text = Text("a text");
                return id;
            }
            case RecordType::ArraySinglePrimitive: {
                const std::int32_t id = I32("an object id");
                const std::uint32_t n = Count("array length");
                const PrimitiveType p = Primitive("an array's entries");
                Object& o = NewObject(id, at);
                PrimitiveEntries(o, p, n, at);
                return id;
            }
            case RecordType::ArraySingleObject:
            case RecordType::ArraySingleString: {
                const std::int32_t id = I32("an object id");
                const std::uint32_t n = Count("array length");
                Object& o = NewObject(id, at);
                // Both record types are read alike, and the kind of the entries is not checked
                // here; BindValue refuses an entry that is not what the field needs.
                RecordEntries(o, n, depth);
                return id;
            }
            case RecordType::BinaryArray: {
                const std::int32_t id = I32("an object id");
                const std::uint64_t shapeAt = src_.Offset();
                const std::uint8_t shape = U8("an array shape");
                if (shape > kArrayRectangularOffset) Fail(shapeAt, "invalid array shape " + std::to_string(shape));
                const std::uint64_t rankAt = src_.Offset();
                const std::int32_t rank = I32("an array rank");
                // The rank stands before the lengths, so refusing anything but 1 means that
                // exactly one length follows, and at most one lower bound.
                if (rank != 1 || shape == kArrayRectangular || shape == kArrayRectangularOffset)
                    Fail(rankAt, "multi-dimensional arrays (rank " + std::to_string(rank) + ") are not supported");
                const std::uint32_t n = Count("array length");
                if (shape >= kArraySingleOffset) {
                    const std::uint64_t lowAt = src_.Offset();
                    const std::int32_t low = I32("an array's lower bound");
                    if (low != 0) Fail(lowAt, "arrays with a lower bound of " + std::to_string(low) + " are not supported");
                }
                const BinaryType bt = BinaryTypeByte("an array's entries");
                const MemberType mt = TypeInfoOf(bt, "an array's entries");
                Object& o = NewObject(id, at);
                // Entries of a primitive array have no record type bytes; those of the other types
                // do and may include runs of nulls.
                if (bt == BinaryType::Primitive) PrimitiveEntries(o, mt.primitive, n, at);
                else RecordEntries(o, n, depth);
                return id;
            }
            default: Misplaced(t, at, "here");
        }
    }

    // The member values of a class object, after its record header.
    void Members(Object& o, std::uint64_t at, int depth) {
        const ClassMeta& meta = *o.meta;
        const std::size_t n = meta.memberNames.size();
        // Every value takes at least one byte, so a short remainder is refused before allocating.
        if (n > src_.Remaining()) Fail(at, "the " + std::to_string(n) + " members of a '" + meta.name + "' run past the end of the data");
        // When the size is unknown the count could not be checked against it, so nothing is
        // reserved and the vector grows with the values that really arrive.
        o.members.reserve(src_.Remaining() == std::numeric_limits<std::uint64_t>::max() ? 0 : n);
        for (std::size_t i = 0; i < n; ++i) {
            // A primitive announced by the description has no record byte in front. Without types,
            // or for another type, the value is a full record.
            if (meta.typed && meta.memberTypes[i].type == BinaryType::Primitive) {
                o.members.push_back(PrimitiveValue(meta.memberTypes[i].primitive, "a member value"));
            } else {
                // Runs are not allowed among members, so each null stands for one member and the
                // count is not needed.
                std::uint32_t nulls = 0;
                o.members.push_back(ValueRecord(depth, false, nulls));
            }
        }
    }

    // The value records of an object or text array, with runs of nulls.
    void RecordEntries(Object& o, std::uint32_t n, int depth) {
        o.kind = Object::ObjectArray;
        // Records the full length with the nulls included; `entries` stores the rest with their
        // indexes. For 5 places holding a text, a run of 3 nulls and a text, i goes 0, 1, 4, 5 and
        // the entries kept are 0 and 4.
        o.length = n;
        std::uint32_t i = 0;
        while (i < n) {
            const std::uint64_t at = src_.Offset();
            std::uint32_t nulls = 0;
            const Value v = ValueRecord(depth, true, nulls);
            if (v.tag == Value::Null) {
                // A run of zero would leave i where it is, so it is treated as an error.
                if (nulls == 0) Fail(at, "a run of zero nulls");
                // Compared with the places left and not added to i first, so the sum cannot pass
                // the array's end or overflow.
                if (nulls > n - i)
                    Fail(at, "a run of " + std::to_string(nulls) + " nulls overruns the array's " + std::to_string(n - i) +
                                 " remaining entries");
                i += nulls;
            } else {
                o.entries.emplace_back(i, v);
                ++i;
            }
        }
    }

    void PrimitiveEntries(Object& o, PrimitiveType p, std::uint32_t n, std::uint64_t at) {
        if (p == PrimitiveType::Null || p == PrimitiveType::String)
            Fail(at, std::string("an array of primitive type ") + PrimitiveName(p) + " is not allowed");
        const std::size_t w = PrimitiveWidth(p);
        if (w == 0) {
            // Char and Decimal entries vary in width: keep them as values.
            if (n > src_.Remaining()) Fail(at, "an array of " + std::to_string(n) + " entries runs past the end of the data");
            o.kind = Object::ObjectArray;
            o.length = n;
            for (std::uint32_t i = 0; i < n; ++i) o.entries.emplace_back(i, PrimitiveValue(p, "an array entry"));
            return;
        }
        // Computed in 64 bits: 2147483647 entries of 8 bytes make 17179869176, which would not fit
        // in 32.
        const std::uint64_t bytes = static_cast<std::uint64_t>(n) * w;
        if (bytes > src_.Remaining())
            Fail(at, "an array of " + std::to_string(n) + " " + PrimitiveName(p) + " values needs " + std::to_string(bytes) +
                         " bytes, but only " + std::to_string(src_.Remaining()) + " remain");
        o.kind = Object::PrimitiveArray;
        o.primitive = p;
        o.length = n;
        // The bytes are kept as they are and decoded when they are bound, so arrays that no field
        // asks for cost no decoding.
        src_.ReadInto(o.raw, static_cast<std::size_t>(bytes), "the entries of an array");
    }

    // One value where a member value or an array entry stands. A run of nulls (allowed in
    // arrays only) returns Null with its count in `nulls`; a single null has count 1.
    Value ValueRecord(int depth, bool allowRuns, std::uint32_t& nulls) {
        // Loops only because library records may stand before the value; every other case returns
        // or ends in an error.
        for (;;) {
            const std::uint64_t at = src_.Offset();
            const std::uint8_t t = U8("a value's record type");
            Value v;
            switch (static_cast<RecordType>(t)) {
                // `continue` belongs to the enclosing loop and goes on to the next record; the
                // `break`s below leave the switch and reach Misplaced.
                case RecordType::BinaryLibrary: Library(at); continue;  // a library may precede its first use
                case RecordType::ObjectNull: nulls = 1; return v;
                case RecordType::ObjectNullMultiple256:
                    if (!allowRuns) break;
                    // May be zero here; RecordEntries rejects that.
                    nulls = U8("a null count");
                    return v;
                case RecordType::ObjectNullMultiple:
                    if (!allowRuns) break;
                    nulls = Count("null count");
                    return v;
                case RecordType::MemberReference:
                    // The id is not looked up, since the object may be defined further on.
                    v.tag = Value::Reference;
                    v.ref = I32("a referenced object id");
                    return v;
                case RecordType::MemberPrimitiveTyped: {
                    const std::uint64_t pAt = src_.Offset();
                    const PrimitiveType p = Primitive("a typed primitive");
                    if (p == PrimitiveType::Null || p == PrimitiveType::String)
                        Fail(pAt, std::string("a typed primitive of type ") + PrimitiveName(p) + " is not allowed");
                    return PrimitiveValue(p, "a typed primitive");
                }
                case RecordType::ClassWithId:
                case RecordType::SystemClassWithMembers:
                case RecordType::ClassWithMembers:
                case RecordType::SystemClassWithMembersAndTypes:
                case RecordType::ClassWithMembersAndTypes:
                case RecordType::BinaryObjectString:
                case RecordType::BinaryArray:
                case RecordType::ArraySinglePrimitive:
                case RecordType::ArraySingleObject:
                case RecordType::ArraySingleString:
                    v.tag = Value::Reference;
                    // An object written in place is entered in the table like any other, and the
                    // value becomes a reference to it. The binder thus has one case to handle,
                    // wherever the object stood.
                    v.ref = ObjectRecord(t, at, depth + 1);
                    return v;
                default: break;
            }
            Misplaced(t, at, allowRuns ? "as an array entry" : "as a member value");
        }
    }

    Source& src_;
    std::unordered_set<std::int32_t> libraries_;
    // Keyed by the id of the object whose record held the description, which is the id that
    // ClassWithId records name.
    std::unordered_map<std::int32_t, std::shared_ptr<const ClassMeta>> metadata_;
};

// ======================================================================================
// Reading: binding the table to the declared fields
// ======================================================================================

class Binder {
public:
    // Sets the budget to 64 MiB plus 16 times the record's size, so a record of 1000 bytes may
    // expand to 67108864 + 16000 bytes. The limit is needed because an object referred to many
    // times is copied into every place, and nesting such references multiplies the copies.
    Binder(const Reader& r, std::uint64_t recordBytes) : r_(r), budget_((std::uint64_t{64} << 20) + 16 * recordBytes) {}

    void Root(const ClassInfo& info, void* object) {
        // A reference to an undefined object fails in Get as well; this test gives the root its
        // own message, since it has no field path to name.
        if (r_.objects.find(r_.rootId) == r_.objects.end())
            throw DataError("the header names object " + std::to_string(r_.rootId) + " as the root, but the record does not define it");
        BindClass(info, object, r_.rootId, nullptr, 1);
    }

private:
    [[noreturn]] static void Fail(const ValuePath* path, const std::string& problem) {
        throw DataError(detail::FieldPrefix(path) + problem);
    }

    // Called before memory for the value is taken, so the limit stops the growth instead of
    // noticing it afterwards.
    void Charge(std::uint64_t bytes, const ValuePath* path) {
        used_ += bytes;
        if (used_ > budget_) Fail(path, "the record's shared references expand to more than " + std::to_string(budget_) + " bytes of data");
    }

    const Object& Get(std::int32_t id, const ValuePath* path) const {
        const auto it = r_.objects.find(id);
        if (it == r_.objects.end()) Fail(path, "the record refers to object " + std::to_string(id) + ", which it does not define");
        return it->second;
    }

    static std::string Found(const Value& v) {
        if (v.tag == Value::Null) return "null";
        if (v.tag == Value::Primitive) return std::string("a ") + PrimitiveName(v.primitive) + " value";
        return "a reference";
    }

    // Which member of records of `meta` holds each declared field (-1: none).
    const std::vector<int>& MemberMap(const std::shared_ptr<const ClassMeta>& meta, const ClassInfo& info, const ValuePath* path) {
        // The result depends on both the record's description and the declared class, so the pair
        // is the key. An array of 1000 objects with one description has its names matched once.
        const auto key = std::make_pair(static_cast<const void*>(meta.get()), static_cast<const void*>(&info));
        const auto found = maps_.find(key);
        if (found != maps_.end()) return found->second;
        // The views point into the names held by `meta`, which outlives this table.
        std::unordered_map<std::string_view, int> index;
        for (std::size_t i = 0; i < meta->memberNames.size(); ++i)
            if (!index.emplace(meta->memberNames[i], static_cast<int>(i)).second)
                Fail(path, "class '" + meta->name + "' has two members named '" + meta->memberNames[i] + "'");
        std::vector<int> map;
        // Goes through the declared fields only, so members that the class does not know are left
        // out without an error.
        for (const FieldInfo& f : info.fields) {
            const auto it = index.find(f.name);
            map.push_back(it == index.end() ? -1 : it->second);
        }
        // The key is a bare address; were the description freed, a later one could get the same
        // address and find the wrong map.
        keep_.push_back(meta);
        // BindClass keeps this reference while nested objects add more maps. Elements of a
        // std::map stay in place on insertion, so the reference remains valid.
        return maps_.emplace(key, std::move(map)).first->second;
    }

    void BindClass(const ClassInfo& info, void* dst, std::int32_t id, const ValuePath* path, int depth) {
        if (depth > kMaxDataDepth) Fail(path, "objects are nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
        const Object& o = Get(id, path);
        if (o.kind != Object::Class) Fail(path, "expected an object of class '" + info.typeName + "', found " + Describe(o));
        // The class name must match exactly. The library was checked for existence by the reader
        // but is not compared with the declared one.
        if (o.meta->name != info.typeName)
            Fail(path, "the record holds a '" + o.meta->name + "' where a '" + info.typeName + "' is expected");
        // Holds the objects being bound at this moment, from the root down, and not all those
        // seen. Two fields may refer to the same object and each gets its own copy; an object
        // reached again from inside itself would never end.
        if (!active_.insert(id).second) Fail(path, "reference cycle: object " + std::to_string(id) + " contains itself");
        // A flat charge per object, so that many references to an object without fields also count
        // towards the budget.
        Charge(16, path);
        const std::vector<int>& map = MemberMap(o.meta, info, path);
        for (std::size_t i = 0; i < info.fields.size(); ++i) {
            if (map[i] < 0) continue;  // a field the record lacks keeps its constructor value
            const FieldInfo& f = info.fields[i];
            const ValuePath step{path, &f.name, 0};
            BindValue(*f.type, f.Address(dst), o.members[static_cast<std::size_t>(map[i])], &step, depth);
        }
        // Without this, the second of two fields that share an object would be reported as a
        // cycle.
        active_.erase(id);
    }

    void BindValue(const TypeInfo& t, void* dst, const Value& v, const ValuePath* path, int depth) {
        // Scalars come before the null rule, so a null for a number or Boolean is an error and not
        // a silent zero.
        if (t.IsScalar()) return BindScalar(t.kind, dst, v, path);
        if (v.tag == Value::Null) {
            // The null rule shared with the JSON reader: a null text reads as "", a null list
            // or array as empty; a null object keeps its constructor value.
            if (t.kind == FieldKind::String) static_cast<std::string*>(dst)->clear();
            else if (t.kind == FieldKind::List || t.kind == FieldKind::Array) t.resize(dst, 0);
            return;
        }
        if (v.tag != Value::Reference)
            Fail(path, std::string("expected ") + (t.kind == FieldKind::String ? "a text" : FieldKindName(t.kind)) + ", found " + Found(v));
        switch (t.kind) {
            case FieldKind::String: {
                const Object& o = Get(v.ref, path);
                if (o.kind != Object::String) Fail(path, "expected a text, found " + Describe(o));
                Charge(o.text.size(), path);
                *static_cast<std::string*>(dst) = o.text;
                return;
            }
            // The depth grows here and not for lists or arrays, the same way of counting as in the
            // writer, so a nesting the writer allows is not refused on reading.
            case FieldKind::Object: return BindClass(t.classInfo(), dst, v.ref, path, depth + 1);
            case FieldKind::List: return BindList(t, dst, v.ref, path, depth);
            default: {
                const Object& o = Get(v.ref, path);
                // An array field takes the whole array, so the count is the array's own length; a
                // list passes its `_size` instead.
                return BindEntries(t, dst, o, o.length, path, depth);
            }
        }
    }

    static bool IsIntegerPrimitive(PrimitiveType p) {
        switch (p) {
            case PrimitiveType::Byte:
            case PrimitiveType::SByte:
            case PrimitiveType::Int16:
            case PrimitiveType::UInt16:
            case PrimitiveType::Int32:
            case PrimitiveType::UInt32:
            case PrimitiveType::Int64:
            case PrimitiveType::UInt64: return true;
            default: return false;
        }
    }
    static bool IsSignedPrimitive(PrimitiveType p) {
        return p == PrimitiveType::SByte || p == PrimitiveType::Int16 || p == PrimitiveType::Int32 || p == PrimitiveType::Int64;
    }

    static void BindScalar(FieldKind kind, void* dst, const Value& v, const ValuePath* path) {
        // A reference or a null never fits a scalar field, even if the object it leads to is a
        // text that looks like a number.
        if (v.tag != Value::Primitive) Fail(path, std::string("expected ") + FieldKindName(kind) + ", found " + Found(v));
        const bool floatingKind = kind == FieldKind::Single || kind == FieldKind::Double;
        const PrimitiveType p = v.primitive;
        if (p == PrimitiveType::Boolean && kind == FieldKind::Bool) {
            *static_cast<bool*>(dst) = v.bits != 0;
            return;
        }
        // The width in the record need not match the field: an Int64 of 200 can go into a Byte
        // field, while 300 is out of range. An integer is not taken for a floating or Boolean
        // field, nor the other way round.
        if (IsIntegerPrimitive(p) && kind != FieldKind::Bool && !floatingKind) {
            // The bits were sign-extended when decoded, so the cast gives the right negative
            // number for every signed width.
            const bool ok = IsSignedPrimitive(p) ? detail::StoreSigned(kind, dst, static_cast<std::int64_t>(v.bits))
                                                 : detail::StoreUnsigned(kind, dst, v.bits);
            if (!ok)
                Fail(path, (IsSignedPrimitive(p) ? std::to_string(static_cast<std::int64_t>(v.bits)) : std::to_string(v.bits)) +
                               " is out of range for " + FieldKindName(kind));
            return;
        }
        if ((p == PrimitiveType::Single || p == PrimitiveType::Double) && floatingKind) {
            double d;
            if (p == PrimitiveType::Single) {
                float f;
                // A Single sits in the lower 32 bits; they are copied into a float first and then
                // widened, which loses nothing.
                const auto bits = static_cast<std::uint32_t>(v.bits);
                std::memcpy(&f, &bits, 4);
                d = f;
            } else {
                std::memcpy(&d, &v.bits, 8);
            }
            if (!detail::StoreFloating(kind, dst, d)) Fail(path, std::to_string(d) + " is out of range for Single");
            return;
        }
        Fail(path, std::string("expected ") + FieldKindName(kind) + ", found " + Found(v));
    }

    void BindList(const TypeInfo& t, void* dst, std::int32_t id, const ValuePath* path, int depth) {
        const Object& o = Get(id, path);
        // Compares the beginning of the name only, so the entry type written in the brackets is
        // not checked here. Entries of the wrong type are found when they are bound.
        if (o.kind != Object::Class || o.meta->name.compare(0, kListClass.size(), kListClass) != 0)
            Fail(path, "expected a list, found " + Describe(o));
        int items = -1;
        int size = -1;
        // The members are found by name, so their order does not matter, and `_version` and any
        // further members are ignored.
        for (std::size_t i = 0; i < o.meta->memberNames.size(); ++i) {
            if (o.meta->memberNames[i] == "_items") items = static_cast<int>(i);
            else if (o.meta->memberNames[i] == "_size") size = static_cast<int>(i);
        }
        if (items < 0 || size < 0) Fail(path, std::string("the list record has no '") + (items < 0 ? "_items" : "_size") + "' member");
        const Value& sv = o.members[static_cast<std::size_t>(size)];
        if (sv.tag != Value::Primitive || !IsIntegerPrimitive(sv.primitive))
            Fail(path, "the list's _size is " + Found(sv) + ", not an integer");
        const auto n = static_cast<std::int64_t>(sv.bits);
        // Both tests are needed: the first catches a negative signed size, the second any size
        // that the 32-bit count below could not hold.
        if ((IsSignedPrimitive(sv.primitive) && n < 0) || sv.bits > std::numeric_limits<std::uint32_t>::max())
            Fail(path, "the list's _size " + std::to_string(n) + " is out of range");
        const Value& iv = o.members[static_cast<std::size_t>(items)];
        if (iv.tag == Value::Null) {
            // A missing array is accepted for an empty list alone.
            if (n != 0) Fail(path, "the list claims " + std::to_string(n) + " entries but has no entry array");
            t.resize(dst, 0);
            return;
        }
        if (iv.tag != Value::Reference) Fail(path, "the list's _items is " + Found(iv) + ", not an array");
        // The array may be longer than the list, as growing lists keep spare places: with `_size`
        // 3 and an array of 4, three entries are bound and the fourth is not looked at.
        BindEntries(t, dst, Get(iv.ref, path), static_cast<std::uint32_t>(n), path, depth);
    }

    // The first `count` entries of array `a` into the vector at `dst`.
    void BindEntries(const TypeInfo& t, void* dst, const Object& a, std::uint32_t count, const ValuePath* path, int depth) {
        const TypeInfo& e = *t.element;
        // The object is known here only by its id, and a reference may lead to a class object or a
        // text.
        if (a.kind != Object::PrimitiveArray && a.kind != Object::ObjectArray) Fail(path, "expected an array, found " + Describe(a));
        if (count > a.length)
            Fail(path, "the list claims " + std::to_string(count) + " entries but its array holds " + std::to_string(a.length));
        if (a.kind == Object::PrimitiveArray) {
            if (!e.IsScalar()) Fail(path, std::string("expected entries of kind ") + FieldKindName(e.kind) + ", found " + Describe(a));
            Charge(static_cast<std::uint64_t>(count) * e.size, path);
            t.resize(dst, count);
            const std::size_t w = PrimitiveWidth(a.primitive);
            for (std::uint32_t i = 0; i < count; ++i) {
                const ValuePath step{path, nullptr, i};
                // Finds entry i by its width in the record, not by the size of the field's
                // entries; an Int32 array can thus fill a list of Int64, each value being
                // range-checked on its way.
                const unsigned char* b = a.raw.data() + static_cast<std::size_t>(i) * w;
                // The reader stored the array's bytes unchecked, so this rule for Booleans is
                // applied here; it gives the index of the bad entry as well.
                if (a.primitive == PrimitiveType::Boolean && b[0] > 1) Fail(&step, "invalid Boolean value " + std::to_string(b[0]));
                const Value v = DecodePrimitive(a.primitive, b);
                BindEntry(t, e, dst, i, v, &step, depth);
            }
            return;
        }
        // A null entry of a list of texts reads as ""; other lists cannot hold null entries.
        if (e.kind == FieldKind::String) {
            // Charged by the count and not by the entries stored: an array of two billion nulls
            // takes a few bytes in the record but would need a full vector here.
            Charge(static_cast<std::uint64_t>(count) * e.size, path);
            t.resize(dst, count);
            std::size_t next = 0;  // entries are kept in rising index order
            for (std::uint32_t i = 0; i < count; ++i) {
                const ValuePath step{path, nullptr, i};
                // Walks the stored entries alongside the index. With count 3 and texts at 0 and 2,
                // index 1 finds the entry for 2, leaves `next` alone and is cleared; index 2 then
                // matches.
                if (next < a.entries.size() && a.entries[next].first == i) {
                    BindEntry(t, e, dst, i, a.entries[next++].second, &step, depth);
                } else {
                    static_cast<std::string*>(t.item(dst, i))->clear();
                }
            }
            return;
        }
        // Every entry below `count` must be present: entries are kept in rising index order.
        if (count > 0 && (a.entries.size() < count || a.entries[count - 1].first != count - 1)) {
            // The indexes are distinct and rising, so the first `count` entries are complete
            // exactly when the last of them has index count - 1. With entries at 0, 1 and 3 and a
            // count of 3, the third has index 3 and not 2; this loop stops at 2, the first gap, to
            // name it in the error.
            std::uint32_t missing = 0;
            while (missing < a.entries.size() && a.entries[missing].first == missing) ++missing;
            const ValuePath step{path, nullptr, missing};
            Fail(&step, "the entry is null, and only lists of texts may hold null entries");
        }
        Charge(static_cast<std::uint64_t>(count) * e.size, path);
        t.resize(dst, count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const ValuePath step{path, nullptr, i};
            // After the check above, place i in `entries` holds index i, so no search is needed.
            BindEntry(t, e, dst, i, a.entries[i].second, &step, depth);
        }
    }

    void BindEntry(const TypeInfo& t, const TypeInfo& e, void* seq, std::size_t i, const Value& v, const ValuePath* path, int depth) {
        if (e.kind == FieldKind::Bool) {
            // Booleans go through a local variable and setBool, because the entry is not written
            // by address like the others.
            bool b = false;
            BindScalar(FieldKind::Bool, &b, v, path);
            t.setBool(seq, i, b);
        } else {
            BindValue(e, t.item(seq, i), v, path, depth);
        }
    }

    const Reader& r_;
    std::uint64_t budget_;
    std::uint64_t used_ = 0;
    // The ids on the current way down from the root; BindClass adds and removes them. An error
    // leaves them in place, which does no harm since the binder ends with it.
    std::unordered_set<std::int32_t> active_;
    std::map<std::pair<const void*, const void*>, std::vector<int>> maps_;
    std::vector<std::shared_ptr<const ClassMeta>> keep_;  // keeps the map keys' metadata alive
};

std::size_t Read(const ClassInfo& info, void* object, Source& src) {
    Reader reader(src);
    // The whole record is read before the object is touched, so a malformed record leaves the
    // object as it was. An error while binding can leave it partly filled.
    reader.Parse();
    // The budget depends on the bytes actually read, which are known only after Parse.
    Binder binder(reader, reader.Consumed());
    binder.Root(info, object);
    return static_cast<std::size_t>(reader.Consumed());
}

}  // namespace

// The record is added after whatever the string already holds; several records can thus follow
// each other.
void WriteBinaryRecord(const ClassInfo& info, const void* object, std::string& out) { Writer(out).Write(info, object); }

// Returns the number of bytes used up to and including MessageEnd, so a caller can find what comes
// after the record.
std::size_t ReadBinaryRecord(const ClassInfo& info, void* object, std::string_view bytes) {
    Source src(bytes);
    return Read(info, object, src);
}

// Reads just as many bytes as the record has, which leaves the stream positioned behind MessageEnd
// after success.
void ReadBinaryRecord(const ClassInfo& info, void* object, std::istream& in) {
    Source src(in);
    Read(info, object, src);
}

}  // namespace toolkit
