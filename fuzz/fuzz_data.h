// fuzz/fuzz_data.h — the data classes the fuzz targets read into: every field kind, lists and
// arrays of each entry kind, nested classes, and a tree (a class holding a list of itself).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "toolkit/data/data_fields.h"

namespace fuzzdata {

// Gives the fuzz targets one Root to fill, with Leaf and Node reached through its members. Each
// struct's Fields() ties a text name to a member pointer, and the targets compare results by
// writing a Root out again, not member by member. The zero defaults keep scalars that no input
// sets equal between two reads.
struct Leaf {
    bool b = false;
    std::int8_t i8 = 0;
    std::uint8_t u8 = 0;
    std::int16_t i16 = 0;
    std::uint16_t u16 = 0;
    std::int32_t i32 = 0;
    std::uint32_t u32 = 0;
    std::int64_t i64 = 0;
    std::uint64_t u64 = 0;
    // A binary record may put a non-finite number here or in d; the binary target then accepts a
    // refusal to write JSON.
    float f = 0;
    double d = 0;
    std::string s;

    static toolkit::DataFields<Leaf> Fields() {
        return toolkit::DataFields<Leaf>("Fuzz.Leaf")
            .Library("Fuzz")
            .Field("b", &Leaf::b)
            .Field("i8", &Leaf::i8)
            .Field("u8", &Leaf::u8)
            .Field("i16", &Leaf::i16)
            .Field("u16", &Leaf::u16)
            .Field("i32", &Leaf::i32)
            .Field("u32", &Leaf::u32)
            .Field("i64", &Leaf::i64)
            .Field("u64", &Leaf::u64)
            .Field("f", &Leaf::f)
            .Field("d", &Leaf::d)
            .Field("s", &Leaf::s);
    }
};

struct Node {
    std::int32_t value = 0;
    std::string name;
    // std::vector may be declared with the still incomplete Node; a plain Node member could not.
    // An empty list ends the recursion.
    std::vector<Node> children;
    std::vector<Leaf> leaves;  // an array

    // children uses Field and leaves uses ArrayField although both are vectors, so the call, not
    // the C++ type, marks an array.
    static toolkit::DataFields<Node> Fields() {
        return toolkit::DataFields<Node>("Fuzz.Node")
            .Library("Fuzz")
            .Field("value", &Node::value)
            .Field("name", &Node::name)
            .Field("children", &Node::children)
            .ArrayField("leaves", &Node::leaves);
    }
};

struct Root {
    Leaf leaf;
    std::vector<std::int32_t> ints;
    std::vector<std::string> texts;
    // std::vector<bool> packs its entries and hands out proxies, so code filling it cannot bind a
    // bool& to an entry.
    std::vector<bool> flags;
    std::vector<Leaf> leaves;
    std::vector<double> reals;        // an array
    std::vector<std::string> words;   // an array
    std::vector<std::uint8_t> bytes;  // an array
    Node tree;

    // leaves is a list here but an array in Node, so Leaf entries are covered in both forms.
    static toolkit::DataFields<Root> Fields() {
        return toolkit::DataFields<Root>("Fuzz.Root")
            .Library("Fuzz")
            .Field("leaf", &Root::leaf)
            .Field("ints", &Root::ints)
            .Field("texts", &Root::texts)
            .Field("flags", &Root::flags)
            .Field("leaves", &Root::leaves)
            .ArrayField("reals", &Root::reals)
            .ArrayField("words", &Root::words)
            .ArrayField("bytes", &Root::bytes)
            .Field("tree", &Root::tree);
    }
};

}  // namespace fuzzdata
