// toolkit/data/data_fields.h — the one declaration of a data class's saved fields.
//
// A data class (the saved root and every class nested in it) lists its saved fields once, by
// name and member, in a static `Fields()` function; the JSON text and the binary record are
// both written and read from that declaration:
//
//     struct Item {
//         std::string id;
//         int count = 0;
//         static toolkit::DataFields<Item> Fields() {
//             return toolkit::DataFields<Item>("Game.Item").Field("id", &Item::id).Field("count", &Item::count);
//         }
//     };
//
// A field may be a bool, a signed or unsigned integer of 8 to 64 bits, a float, a double, a
// std::string, another data class (held by value), or a std::vector of any of those but
// vectors. `Field` saves a vector as a list; `ArrayField` saves it as a fixed array (the two
// differ only in the binary record; JSON writes both as arrays). A data class may contain
// lists of itself (a tree); saving and loading then refuse nesting deeper than kMaxDataDepth.
// Texts must be UTF-8.
//
// The declared type name is the class name written into binary records ("Game.Item"); the
// library name is the name of the code library that the record says the class comes from.
//
// The declaration is turned once, on first use, into a ClassInfo: a run-time description
// (field names, kinds, element types and member accessors) that the formats walk. Owns no
// state beyond those descriptions (function-local statics, built thread-safely). Depends on
// toolkit/data/data.h and the standard library.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "toolkit/data/data.h"

namespace toolkit {

// Nesting deeper than this (objects inside lists inside objects ...) is refused on save and load.
inline constexpr int kMaxDataDepth = 64;

// The library name a data class names in binary records unless its declaration sets another.
inline constexpr std::string_view kDefaultLibraryName = "Knockblock, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";

// ---- run-time description ----

// The kind of one saved value.
enum class FieldKind : std::uint8_t {
    Bool,
    SByte,
    Byte,
    Int16,
    UInt16,
    Int32,
    UInt32,
    Int64,
    UInt64,
    Single,
    Double,
    String,
    Object,
    List,
    Array,
};

struct ClassInfo;

// The description of one C++ value type that a field (or a list entry) holds.
struct TypeInfo {
    FieldKind kind;
    std::size_t size;                           // sizeof the C++ value
    const TypeInfo* element = nullptr;          // List and Array: the entry type
    const ClassInfo& (*classInfo)() = nullptr;  // Object: the data class (lazy, so a class may hold lists of itself)
    // List and Array (a std::vector of the entry type):
    std::size_t (*count)(const void* seq) = nullptr;  // number of entries
    void (*resize)(void* seq, std::size_t n) = nullptr;
    void* (*item)(void* seq, std::size_t i) = nullptr;  // entry address (not for bool entries)
    const void* (*citem)(const void* seq, std::size_t i) = nullptr;
    bool (*getBool)(const void* seq, std::size_t i) = nullptr;  // bool entries (std::vector<bool>)
    void (*setBool)(void* seq, std::size_t i, bool value) = nullptr;

    // True for the eleven number and bool kinds.
    bool IsScalar() const { return kind <= FieldKind::Double; }
};

namespace detail {
// Reaches one member of an object given the object's address.
struct MemberAccess {
    virtual ~MemberAccess() = default;
    virtual void* Address(void* object) const = 0;
};
}  // namespace detail

// One declared field: its saved name, its type and how to reach it in an object.
struct FieldInfo {
    std::string name;
    const TypeInfo* type = nullptr;
    std::shared_ptr<const detail::MemberAccess> access;

    void* Address(void* object) const { return access->Address(object); }
    const void* Address(const void* object) const { return access->Address(const_cast<void*>(object)); }
};

// The description of a data class, in declaration order.
struct ClassInfo {
    std::string typeName;
    std::string libraryName;
    std::vector<FieldInfo> fields;
    std::size_t size = 0;  // sizeof the class

    // The field of that name, or nullptr.
    const FieldInfo* Find(std::string_view name) const;
};

// The display name of a kind ("Int32", "String", "List", ...), for messages.
const char* FieldKindName(FieldKind kind);

template <class T>
class DataFields;

// A data class: a class type with a static Fields() returning its DataFields declaration.
template <class T> concept DataClassType = std::is_class_v<T> && std::is_default_constructible_v<T> && requires {
    { T::Fields() } -> std::convertible_to<DataFields<T>>;
};

// The description of data class T, built from T::Fields() on first use.
template <DataClassType T>
const ClassInfo& ClassOf();

// The description of field type M (see the list of supported types above).
template <class M>
const TypeInfo& TypeOf();

// The description of a std::vector<E> saved as a fixed array.
template <class E>
const TypeInfo& ArrayTypeOf();

// ---- the declaration ----

// Builder of a data class's declaration: a type name, an optional library name, the fields.
template <class T>
class DataFields {
public:
    // Starts the declaration of class T, saved under `typeName` (such as "Game.Settings").
    explicit DataFields(std::string typeName) {
        info_.typeName = std::move(typeName);
        info_.libraryName = std::string(kDefaultLibraryName);
        info_.size = sizeof(T);
    }

    // Sets the library name written for the class into binary records.
    DataFields& Library(std::string libraryName) {
        info_.libraryName = std::move(libraryName);
        return *this;
    }

    // Declares a saved field; a std::vector member is saved as a list.
    template <class M, class C>
    requires std::is_base_of_v<C, T> DataFields& Field(std::string name, M C::*member) {
        return Add(std::move(name), &TypeOf<M>(), member);
    }

    // Declares a std::vector member saved as a fixed array.
    template <class E, class C>
    requires std::is_base_of_v<C, T> DataFields& ArrayField(std::string name, std::vector<E> C::*member) {
        return Add(std::move(name), &ArrayTypeOf<E>(), member);
    }

    // The finished description. Throws std::logic_error for an empty or repeated field name.
    ClassInfo Build() const {
        for (std::size_t i = 0; i < info_.fields.size(); ++i) {
            if (info_.fields[i].name.empty()) throw std::logic_error("a field of " + info_.typeName + " has an empty name");
            for (std::size_t j = 0; j < i; ++j)
                if (info_.fields[j].name == info_.fields[i].name)
                    throw std::logic_error("field '" + info_.fields[i].name + "' is declared twice in " + info_.typeName);
        }
        return info_;
    }

private:
    template <class M, class C>
    struct Access final : detail::MemberAccess {
        explicit Access(M C::*m) : member(m) {}
        void* Address(void* object) const override { return &(static_cast<T*>(object)->*member); }
        M C::*member;
    };

    template <class M, class C>
    DataFields& Add(std::string name, const TypeInfo* type, M C::*member) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = type;
        f.access = std::make_shared<Access<M, C>>(member);
        info_.fields.push_back(std::move(f));
        return *this;
    }

    ClassInfo info_;
};

// ---- implementation of the type descriptions ----

namespace detail {

template <class M>
inline constexpr bool kIsCharType = std::is_same_v<M, char> || std::is_same_v<M, wchar_t> || std::is_same_v<M, char8_t> ||
                                    std::is_same_v<M, char16_t> || std::is_same_v<M, char32_t>;

template <class M>
inline constexpr bool kIsScalar = std::is_same_v<M, bool> || std::is_same_v<M, float> || std::is_same_v<M, double> ||
                                  (std::is_integral_v<M> && !kIsCharType<M> && !std::is_same_v<M, bool>);

template <class M>
constexpr FieldKind ScalarKind() {
    if constexpr (std::is_same_v<M, bool>) return FieldKind::Bool;
    else if constexpr (std::is_same_v<M, float>) return FieldKind::Single;
    else if constexpr (std::is_same_v<M, double>) return FieldKind::Double;
    else if constexpr (sizeof(M) == 1) return std::is_signed_v<M> ? FieldKind::SByte : FieldKind::Byte;
    else if constexpr (sizeof(M) == 2) return std::is_signed_v<M> ? FieldKind::Int16 : FieldKind::UInt16;
    else if constexpr (sizeof(M) == 4) return std::is_signed_v<M> ? FieldKind::Int32 : FieldKind::UInt32;
    else return std::is_signed_v<M> ? FieldKind::Int64 : FieldKind::UInt64;
}

template <class M>
inline constexpr bool kIsEntry = kIsScalar<M> || std::is_same_v<M, std::string> || DataClassType<M>;

template <class V>
struct IsVector : std::false_type {};
template <class E, class A>
struct IsVector<std::vector<E, A>> : std::true_type {};

template <class E>
TypeInfo SequenceInfo(FieldKind kind) {
    static_assert(kIsEntry<E>, "list and array entries must be bools, numbers, std::string or data classes");
    using V = std::vector<E>;
    TypeInfo t{kind, sizeof(V)};
    t.element = &TypeOf<E>();
    t.count = [](const void* s) { return static_cast<const V*>(s)->size(); };
    t.resize = [](void* s, std::size_t n) { static_cast<V*>(s)->resize(n); };
    if constexpr (std::is_same_v<E, bool>) {
        t.getBool = [](const void* s, std::size_t i) -> bool { return (*static_cast<const V*>(s))[i]; };
        t.setBool = [](void* s, std::size_t i, bool v) { (*static_cast<V*>(s))[i] = v; };
    } else {
        t.item = [](void* s, std::size_t i) -> void* { return &(*static_cast<V*>(s))[i]; };
        t.citem = [](const void* s, std::size_t i) -> const void* { return &(*static_cast<const V*>(s))[i]; };
    }
    return t;
}

}  // namespace detail

template <class M>
const TypeInfo& TypeOf() {
    if constexpr (detail::kIsScalar<M>) {
        static const TypeInfo info{detail::ScalarKind<M>(), sizeof(M)};
        return info;
    } else if constexpr (std::is_same_v<M, std::string>) {
        static const TypeInfo info{FieldKind::String, sizeof(M)};
        return info;
    } else if constexpr (DataClassType<M>) {
        static const TypeInfo info = [] {
            TypeInfo t{FieldKind::Object, sizeof(M)};
            t.classInfo = &ClassOf<M>;
            return t;
        }();
        return info;
    } else if constexpr (detail::IsVector<M>::value) {
        static const TypeInfo info = detail::SequenceInfo<typename M::value_type>(FieldKind::List);
        return info;
    } else {
        static_assert(sizeof(M) == 0,
                      "unsupported field type: use bool, an integer, float, double, std::string, "
                      "a data class or a std::vector of those");
    }
}

template <class E>
const TypeInfo& ArrayTypeOf() {
    static const TypeInfo info = detail::SequenceInfo<E>(FieldKind::Array);
    return info;
}

template <DataClassType T>
const ClassInfo& ClassOf() {
    static const ClassInfo info = T::Fields().Build();
    return info;
}

}  // namespace toolkit
