// toolkit/data/data_fields.cpp — the non-template parts of the field declarations.
#include "toolkit/data/data_fields.h"

namespace toolkit {

// Finds a declared field by its saved name and gives a field kind its display text.
const FieldInfo* ClassInfo::Find(std::string_view name) const {
    // Names match exactly, case included; Build refuses repeats, so the first match is the only
    // one. The result points into `fields`, so changing that vector can invalidate it.
    for (const FieldInfo& f : fields)
        if (f.name == name) return &f;
    return nullptr;
}

const char* FieldKindName(FieldKind kind) {
    switch (kind) {
        case FieldKind::Bool: return "Boolean";
        case FieldKind::SByte: return "SByte";
        case FieldKind::Byte: return "Byte";
        case FieldKind::Int16: return "Int16";
        case FieldKind::UInt16: return "UInt16";
        case FieldKind::Int32: return "Int32";
        case FieldKind::UInt32: return "UInt32";
        case FieldKind::Int64: return "Int64";
        case FieldKind::UInt64: return "UInt64";
        case FieldKind::Single: return "Single";
        case FieldKind::Double: return "Double";
        case FieldKind::String: return "String";
        case FieldKind::Object: return "Object";
        case FieldKind::List: return "List";
        case FieldKind::Array: return "Array";
    }
    // Reached only by values outside the enumeration; without a default case, compilers can warn
    // when a new kind is left out.
    return "unknown";
}

}  // namespace toolkit
