// toolkit/data/json_format.cpp — JSON text through nlohmann-json, driven by the field
// declarations.
//
// Writing builds an ordered document (declaration order) and dumps it compactly. Reading
// parses into a document (nlohmann's parser and destructor do not recurse, so deep input
// cannot exhaust the stack) and then walks the declaration, so the walk is as deep as the
// declared data, limited to kMaxDataDepth objects.
#include "toolkit/data/json_format.h"

#include <cmath>
#include <nlohmann/json.hpp>

#include "toolkit/data/format_util.h"

namespace toolkit {

namespace {

using detail::FieldPrefix;
using detail::ValuePath;
using OrderedJson = nlohmann::ordered_json;
using Json = nlohmann::json;

[[noreturn]] void Fail(const ValuePath* path, const std::string& problem) { throw DataError(FieldPrefix(path) + problem); }

void CheckDepth(const ValuePath* path, int depth) {
    if (depth > kMaxDataDepth) Fail(path, "objects are nested deeper than " + std::to_string(kMaxDataDepth) + " levels");
}

// ---- writing ----

OrderedJson ObjectToJson(const ClassInfo& info, const void* object, const ValuePath* path, int depth);

OrderedJson FloatingToJson(double v, const ValuePath* path) {
    if (!std::isfinite(v))
        Fail(path, std::string("holds ") + (std::isnan(v) ? "NaN" : "an infinite number") + ", which JSON cannot represent");
    return OrderedJson(v);
}

OrderedJson ScalarToJson(FieldKind kind, const void* src, const ValuePath* path) {
    switch (kind) {
        case FieldKind::Bool: return OrderedJson(*static_cast<const bool*>(src));
        case FieldKind::Single: return FloatingToJson(detail::FloatToShortestDouble(*static_cast<const float*>(src)), path);
        case FieldKind::Double: return FloatingToJson(*static_cast<const double*>(src), path);
        default:
            if (detail::IsSignedKind(kind)) return OrderedJson(detail::LoadSigned(kind, src));
            return OrderedJson(detail::LoadUnsigned(kind, src));
    }
}

OrderedJson StringToJson(const std::string& text, const ValuePath* path) {
    const std::size_t bad = detail::FindInvalidUtf8(text);
    if (bad != std::string::npos) Fail(path, "the text is not valid UTF-8 (byte " + std::to_string(bad) + ")");
    return OrderedJson(text);
}

OrderedJson ValueToJson(const TypeInfo& type, const void* src, const ValuePath* path, int depth) {
    if (type.IsScalar()) return ScalarToJson(type.kind, src, path);
    switch (type.kind) {
        case FieldKind::String: return StringToJson(*static_cast<const std::string*>(src), path);
        // The only place where writing goes one level deeper; list entries below pass depth on
        // unchanged.
        case FieldKind::Object: return ObjectToJson(type.classInfo(), src, path, depth + 1);
        case FieldKind::List:
        case FieldKind::Array: {
            const TypeInfo& e = *type.element;
            const std::size_t n = type.count(src);
            OrderedJson arr = OrderedJson::array();
            arr.get_ref<OrderedJson::array_t&>().reserve(n);
            for (std::size_t i = 0; i < n; ++i) {
                const ValuePath step{path, nullptr, i};
                // The entries of a std::vector<bool> are packed bits without an address, so they
                // come through getBool and not through citem.
                if (e.kind == FieldKind::Bool) arr.push_back(type.getBool(src, i));
                else arr.push_back(ValueToJson(e, type.citem(src, i), &step, depth));
            }
            return arr;
        }
        default: Fail(path, "has a kind that JSON cannot hold");
    }
}

OrderedJson ObjectToJson(const ClassInfo& info, const void* object, const ValuePath* path, int depth) {
    CheckDepth(path, depth);
    OrderedJson obj = OrderedJson::object();
    for (const FieldInfo& f : info.fields) {
        const ValuePath step{path, &f.name, 0};
        // ordered_json appends members, so the text follows the declaration order. The step needs
        // to live only for this call, since Fail copies the path into its message at once.
        obj.emplace(f.name, ValueToJson(*f.type, f.Address(object), &step, depth));
    }
    return obj;
}

// ---- reading ----

void ObjectFromJson(const ClassInfo& info, void* object, const Json& j, const ValuePath* path, int depth);

[[noreturn]] void WrongSort(const ValuePath* path, const char* expected, const Json& j) {
    Fail(path, std::string("expected ") + expected + ", found " + j.type_name());
}

void ScalarFromJson(FieldKind kind, void* dst, const Json& j, const ValuePath* path) {
    if (kind == FieldKind::Bool) {
        if (!j.is_boolean()) WrongSort(path, "true or false", j);
        *static_cast<bool*>(dst) = j.get<bool>();
        return;
    }
    if (!j.is_number()) WrongSort(path, "a number", j);
    bool ok;
    if (j.is_number_unsigned()) ok = detail::StoreUnsigned(kind, dst, j.get<std::uint64_t>());
    else if (j.is_number_integer()) ok = detail::StoreSigned(kind, dst, j.get<std::int64_t>());
    else ok = detail::StoreFloating(kind, dst, j.get<double>());
    if (!ok) {
        const bool fraction =
            j.is_number_float() && kind != FieldKind::Single && kind != FieldKind::Double && std::trunc(j.get<double>()) != j.get<double>();
        if (fraction) Fail(path, j.dump() + " is not a whole number, as " + FieldKindName(kind) + " needs");
        Fail(path, j.dump() + " is out of range for " + FieldKindName(kind));
    }
}

void ValueFromJson(const TypeInfo& type, void* dst, const Json& j, const ValuePath* path, int depth) {
    if (type.IsScalar()) return ScalarFromJson(type.kind, dst, j, path);
    if (j.is_null()) {
        // The null rule shared with the binary reader: a null text reads as "" (also as an
        // entry of a list of texts), a null list or array as empty; a null object keeps its
        // constructor value.
        const bool entry = path != nullptr && path->field == nullptr;
        if (type.kind == FieldKind::String) static_cast<std::string*>(dst)->clear();
        else if (entry) Fail(path, "the entry is null, and only lists of texts may hold null entries");
        else if (type.kind == FieldKind::List || type.kind == FieldKind::Array) type.resize(dst, 0);
        return;
    }
    switch (type.kind) {
        case FieldKind::String:
            if (!j.is_string()) WrongSort(path, "a text", j);
            *static_cast<std::string*>(dst) = j.get_ref<const std::string&>();
            return;
        case FieldKind::Object:
            if (!j.is_object()) WrongSort(path, "an object", j);
            return ObjectFromJson(type.classInfo(), dst, j, path, depth + 1);
        case FieldKind::List:
        case FieldKind::Array: {
            if (!j.is_array()) WrongSort(path, "an array", j);
            const TypeInfo& e = *type.element;
            const std::size_t n = j.size();
            // Sized before any entry is read, because item() needs existing entries and a later
            // resize could move them. Entries from an earlier content beyond n are dropped.
            type.resize(dst, n);
            for (std::size_t i = 0; i < n; ++i) {
                const ValuePath step{path, nullptr, i};
                if (e.kind == FieldKind::Bool) {
                    // A packed bool cannot be written through a pointer, so the value is read into
                    // a local and handed to setBool.
                    bool b = false;
                    ScalarFromJson(FieldKind::Bool, &b, j[i], &step);
                    type.setBool(dst, i, b);
                } else {
                    ValueFromJson(e, type.item(dst, i), j[i], &step, depth);
                }
            }
            return;
        }
        default: Fail(path, "has a kind that JSON cannot hold");
    }
}

// Fields are written as they are read, so a failure partway leaves the earlier ones changed;
// FromJsonText is unaffected because its object is then discarded.
void ObjectFromJson(const ClassInfo& info, void* object, const Json& j, const ValuePath* path, int depth) {
    CheckDepth(path, depth);
    for (const FieldInfo& f : info.fields) {
        // The lookup goes from declaration to text, so unknown members are never visited. When a
        // member appears twice, nlohmann has already kept the last one.
        const auto it = j.find(f.name);
        if (it == j.end()) continue;  // a field the text lacks keeps its constructor value
        const ValuePath step{path, &f.name, 0};
        ValueFromJson(*f.type, f.Address(object), *it, &step, depth);
    }
}

}  // namespace

std::string WriteJsonText(const ClassInfo& info, const void* object) {
    const OrderedJson doc = ObjectToJson(info, object, nullptr, 1);
    // Text values were checked during the walk, but field names were not, so dump() can still
    // throw on a name that is not UTF-8.
    try {
        return doc.dump();
    } catch (const nlohmann::json::exception& e) {
        throw DataError(e.what());
    }
}

void ReadJsonText(const ClassInfo& info, void* object, std::string_view text) {
    Json doc;
    try {
        doc = Json::parse(text.begin(), text.end());
    } catch (const nlohmann::json::exception& e) {
        throw DataError(e.what());
    }
    if (!doc.is_object()) throw DataError(std::string("expected a JSON object at the top level, found ") + doc.type_name());
    ObjectFromJson(info, object, doc, nullptr, 1);
}

}  // namespace toolkit
