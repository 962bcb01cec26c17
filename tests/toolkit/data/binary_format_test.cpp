// The binary serialization record: exact bytes written, records of other writers read, and
// damaged or hostile records refused with one clear error.
#include "toolkit/data/binary_format.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>

#include "tests/toolkit/data/sample_data.h"
#include "toolkit/data/json_format.h"

namespace {

using namespace std::string_literals;
using sample::Bytes;
using toolkit::DataError;
using toolkit::FromBinaryRecord;
using toolkit::ToBinaryRecord;

// The default values are also the sample content: kTinyRecord spells out 7, "Ana" and true, so a
// changed default needs a changed record.
struct Tiny {
    std::int32_t x = 7;
    std::string name = "Ana";
    bool on = true;

    // The order of the Field calls fixes the order of names, types and values in the written
    // record, so reordering them changes its bytes.
    static toolkit::DataFields<Tiny> Fields() {
        return toolkit::DataFields<Tiny>("Game.Tiny")
            .Library("Game")
            .Field("x", &Tiny::x)
            .Field("name", &Tiny::name)
            .Field("on", &Tiny::on);
    }
    bool operator==(const Tiny&) const = default;
};

// A 16-bit member makes a cell's value two bytes long, unlike the four-byte numbers around it in
// the records.
struct Cell {
    std::int16_t v = 0;
    static toolkit::DataFields<Cell> Fields() { return toolkit::DataFields<Cell>("Game.Cell").Library("Game").Field("v", &Cell::v); }
    bool operator==(const Cell&) const = default;
};

// The board has one member of each shape that is written apart from the root: an object, a list of
// numbers, a list of objects and, through ArrayField, a plain array without the list object around
// it.
struct Board {
    Cell corner;
    std::vector<std::int32_t> row;
    std::vector<Cell> cells;
    std::vector<std::string> names;
    static toolkit::DataFields<Board> Fields() {
        return toolkit::DataFields<Board>("Game.Board")
            .Library("Game")
            .Field("corner", &Board::corner)
            .Field("row", &Board::row)
            .Field("cells", &Board::cells)
            .ArrayField("names", &Board::names);
    }
    bool operator==(const Board&) const = default;
};

// BoardRecord spells out exactly these values, so the two must change together. The empty second
// name covers a text of length 0.
Board SampleBoard() {
    Board b;
    b.corner.v = 5;
    b.row = {1, 2};
    b.cells = {{-1}, {2}};
    b.names = {"a", ""};
    return b;
}

// Tiny{7, "Ana", true}, byte for byte.
const std::string kTinyRecord =
    "\x00"
    "\x01\x00\x00\x00"
    "\xFF\xFF\xFF\xFF"
    "\x01\x00\x00\x00"
    "\x00\x00\x00\x00"  // SerializationHeader: root 1, header -1, v1.0
    "\x0C"
    "\x02\x00\x00\x00"
    "\x04"
    "Game"  // BinaryLibrary 2 "Game"
    "\x05"
    "\x01\x00\x00\x00"
    "\x09"
    "Game.Tiny"
    "\x03\x00\x00\x00"  // ClassWithMembersAndTypes 1, 3 members
    "\x01"
    "x"
    "\x04"
    "name"
    "\x02"
    "on"  // member names
    "\x00"
    "\x01"
    "\x00"  // Primitive, String, Primitive
    "\x08"
    "\x01"              // Int32, Boolean
    "\x02\x00\x00\x00"  // library 2
    "\x07\x00\x00\x00"  // x = 7
    "\x06"
    "\x03\x00\x00\x00"
    "\x03"
    "Ana"     // BinaryObjectString 3 "Ana"
    "\x01"    // on = true
    "\x0B"s;  // MessageEnd

// SampleBoard(), byte for byte: a nested object, a list of numbers, a list of objects and an
// array of texts, each referenced from the root and written after it.
std::string BoardRecord() {
    // Ids are given on first mention, not in the order of writing: the root names 3 to 6, the
    // lists 4 and 5 then name their arrays 7 and 8, the names array defines the texts 9 and 10,
    // and array 8 names the cells 11 and 12. Objects 7 and 8 are thus written after texts with
    // higher ids.
    const std::string listInt = sample::ListOf("System.Int32, " + sample::kSystemLibrary);
    const std::string listCell = sample::ListOf("Game.Cell, Game");
    Bytes b;
    b.Header().Library(2, "Game");
    // root: ClassWithMembersAndTypes 1 "Game.Board"
    b.U8(5).I32(1).Text("Game.Board").I32(4).Text("corner").Text("row").Text("cells").Text("names");
    b.U8(4).U8(3).U8(3).U8(6);       // Class, SystemClass, SystemClass, StringArray
    // Extra type information follows in member order and only for kinds that need it. The string
    // array, the fourth member, has none, so three entries serve four members.
    b.Text("Game.Cell").I32(2);      // corner: class "Game.Cell" in library 2
    b.Text(listInt).Text(listCell);  // row, cells: the generic list classes
    b.I32(2);                        // library 2
    b.Ref(3).Ref(4).Ref(5).Ref(6);   // the four values, written later
    // 3: the corner cell
    b.U8(5).I32(3).Text("Game.Cell").I32(1).Text("v").U8(0).U8(7).I32(2).I16(5);
    // 4: List<Int32> with _items -> 7, _size 2, _version 0
    b.U8(4).I32(4).Text(listInt).I32(3).Text("_items").Text("_size").Text("_version");
    b.U8(7).U8(0).U8(0).U8(8).U8(8).U8(8);  // PrimitiveArray Int32, Primitive Int32, Primitive Int32
    b.Ref(7).I32(2).I32(0);
    // 5: List<Game.Cell> with _items -> 8
    b.U8(4).I32(5).Text(listCell).I32(3).Text("_items").Text("_size").Text("_version");
    // The entries of this list are objects, so _items is declared as a class array with its
    // library, where the number list above has a primitive array with an element type.
    b.U8(4).U8(0).U8(0).Text("Game.Cell[]").I32(2).U8(8).U8(8);
    b.Ref(8).I32(2).I32(0);
    // 6: ArraySingleString of 2: "a" (9), "" (10)
    b.U8(17).I32(6).I32(2).String(9, "a").String(10, "");
    // 7: ArraySinglePrimitive of 2 Int32
    b.U8(15).I32(7).I32(2).U8(8).I32(1).I32(2);
    // 8: BinaryArray, single, rank 1, length 2, of class Game.Cell: references 11 and 12
    b.U8(7).I32(8).U8(0).I32(1).I32(2).U8(4).Text("Game.Cell").I32(2).Ref(11).Ref(12);
    // 11, 12: ClassWithId, reusing the class description of object 3
    b.U8(1).I32(11).I32(3).I16(-1);
    b.U8(1).I32(12).I32(3).I16(2);
    return b.End();
}

// ---- exact bytes ----

TEST(BinaryRecordWrite, SmallObjectIsExactlyTheHandBuiltRecord) {
    EXPECT_EQ(ToBinaryRecord(Tiny{}), kTinyRecord);
    EXPECT_EQ(FromBinaryRecord<Tiny>(kTinyRecord), Tiny{});
}

TEST(BinaryRecordWrite, NestedObjectsListsAndArraysAreExactlyTheHandBuiltRecord) {
    const std::string expected = BoardRecord();
    const std::string written = ToBinaryRecord(SampleBoard());
    // The sizes are compared first, so that the loop stays inside both strings. Going byte by byte
    // makes a failure name the first differing offset instead of printing two binary strings.
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) ASSERT_EQ(written[i], expected[i]) << "first difference at byte " << i;
    EXPECT_EQ(FromBinaryRecord<Board>(expected), SampleBoard());
}

TEST(BinaryRecordWrite, EveryKindRoundTrips) {
    const sample::SaveGame s = sample::FullSave();
    EXPECT_EQ(FromBinaryRecord<sample::SaveGame>(ToBinaryRecord(s)), s);
    // The default save covers the other end of the range, where members still have their initial
    // values.
    const sample::SaveGame empty;
    EXPECT_EQ(FromBinaryRecord<sample::SaveGame>(ToBinaryRecord(empty)), empty);
}

TEST(BinaryRecordWrite, FloatBitsSurviveIncludingNaNAndNegativeZero) {
    sample::SaveGame s;
    // Ordinary equality cannot check these values: NaN is unequal to itself, and -0.0f equals
    // 0.0f, which would hide a lost sign. The loop below compares the bytes instead.
    s.weights = {std::numeric_limits<float>::quiet_NaN(), -0.0f, std::numeric_limits<float>::infinity(),
                 std::numeric_limits<float>::denorm_min()};
    s.playTime = -std::numeric_limits<double>::infinity();
    const auto back = FromBinaryRecord<sample::SaveGame>(ToBinaryRecord(s));
    // The count has to hold before the loop reads four entries.
    ASSERT_EQ(back.weights.size(), 4u);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(std::memcmp(&back.weights[i], &s.weights[i], sizeof(float)), 0) << i;
    EXPECT_EQ(back.playTime, s.playTime);
}

TEST(BinaryRecordWrite, LongTextsUseMultiByteLengths) {
    Tiny t;
    // Two length bytes carry 14 bits, at most 16383, so a text of 20200 bytes needs a third one.
    t.name = std::string(200, 'x') + std::string(20000, 'y');
    const std::string rec = ToBinaryRecord(t);
    EXPECT_EQ(FromBinaryRecord<Tiny>(rec), t);
    // 20200 = 0x4EE8: 7-bit groups 0x68 | 0x80, 0x1D | 0x80, 0x01.
    EXPECT_NE(rec.find("\x06\x03\x00\x00\x00\xE8\x9D\x01"s), std::string::npos);
}

TEST(BinaryRecordWrite, RefusesTextThatIsNotUtf8AndNamesTheField) {
    sample::SaveGame s;
    // The bad text stands in the second item, so the path in the error must carry index 1. The
    // invalid byte follows the three letters of "bad", at offset 3.
    s.items = {{"ok", 1}, {"bad\xFF", 2}};
    try {
        ToBinaryRecord(s);
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "field 'items[1].id': the text is not valid UTF-8 (byte 3)");
    }
}

TEST(BinaryRecordWrite, RefusesNestingItCouldNotReadBack) {
    // A chain of 64 is the longest that passes, and it is both written and read here. One more
    // level is refused on writing, so no record is produced that the reader would reject.
    EXPECT_NO_THROW(FromBinaryRecord<sample::Node>(ToBinaryRecord(sample::Chain(64))));
    try {
        ToBinaryRecord(sample::Chain(65));
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("objects are nested deeper than 64 levels"), std::string::npos) << e.what();
    }
}

// ---- records of other writers ----

// What another writer of the format produces for a class like Profile: members in another
// order, a member unknown here (a Decimal), a list array longer than the list (capacity 4,
// three entries, a run of nulls), a text and an object shared by two references, a list of
// objects typed by a BinaryArray of the class.
struct Badge {
    // Neither Badge nor Profile names a library, although the record below places both classes in
    // one, so reading does not depend on a match there.
    std::string title;
    std::int64_t earned = 0;
    static toolkit::DataFields<Badge> Fields() {
        return toolkit::DataFields<Badge>("Game.Badge").Field("title", &Badge::title).Field("earned", &Badge::earned);
    }
    bool operator==(const Badge&) const = default;
};

struct Profile {
    std::string name;
    int level = 0;
    int bonus = 99;  // not in the record: keeps this value
    std::vector<int> scores;
    std::vector<std::string> tags;
    Badge badge;
    std::vector<Badge> badges;
    static toolkit::DataFields<Profile> Fields() {
        return toolkit::DataFields<Profile>("Game.Profile")
            .Field("name", &Profile::name)
            .Field("level", &Profile::level)
            .Field("bonus", &Profile::bonus)
            .Field("scores", &Profile::scores)
            .Field("tags", &Profile::tags)
            .Field("badge", &Profile::badge)
            .Field("badges", &Profile::badges);
    }
};

// The record has two references to text 3 and two to badge 6, and its list arrays have more room
// than entries. The reader has to copy shared values and to stop at _size.
std::string ProfileRecord() {
    const std::string lib = "Game, Version=1.0.0.0, Culture=neutral, PublicKeyToken=null";
    const std::string listInt = sample::ListOf("System.Int32, " + sample::kSystemLibrary);
    const std::string listString = sample::ListOf("System.String, " + sample::kSystemLibrary);
    const std::string listBadge = sample::ListOf("Game.Badge, " + lib);
    Bytes b;
    b.Header().Library(2, lib);
    b.U8(5).I32(1).Text("Game.Profile").I32(7);
    b.Text("level").Text("name").Text("scores").Text("tags").Text("badge").Text("badges").Text("coins");
    // One kind for each of the seven names above, in the same order: level is primitive, name a
    // string, scores and tags are system classes, and so on up to coins, which is primitive.
    b.U8(0).U8(1).U8(3).U8(3).U8(4).U8(3).U8(0);
    // The type details follow the same order but skip name, because a string needs none. The first
    // 8 belongs to level, and the last 5 to coins.
    b.U8(8).Text(listInt).Text(listString).Text("Game.Badge").I32(2).Text(listBadge).U8(5);  // ... coins: Decimal
    b.I32(2);
    // The values in member order. The text "Ana" is defined in place as object 3, the four
    // references point to later records, and the Decimal is stored as text. The reader must still
    // consume it, though Profile has no coins, to find where the next record begins.
    b.I32(42).String(3, "Ana").Ref(4).Ref(5).Ref(6).Ref(7).Text("12.50");
    // 4: List<Int32>, capacity 4, size 3, version 3
    b.U8(4).I32(4).Text(listInt).I32(3).Text("_items").Text("_size").Text("_version");
    // The size 3 is less than the array's length 4, so the trailing 0 in object 8 must not show up
    // in scores.
    b.U8(7).U8(0).U8(0).U8(8).U8(8).U8(8).Ref(8).I32(3).I32(3);
    // 5: List<String>, capacity 4, size 2
    b.U8(4).I32(5).Text(listString).I32(3).Text("_items").Text("_size").Text("_version");
    b.U8(6).U8(0).U8(0).U8(8).U8(8).Ref(9).I32(2).I32(5);
    // 6: the badge
    b.U8(5).I32(6).Text("Game.Badge").I32(2).Text("title").Text("earned").U8(1).U8(0).U8(9).I32(2);
    b.String(10, "Gold").I64(5);
    // 7: List<Game.Badge>, capacity 4, size 2
    b.U8(4).I32(7).Text(listBadge).I32(3).Text("_items").Text("_size").Text("_version");
    b.U8(4).U8(0).U8(0).Text("Game.Badge[]").I32(2).U8(8).U8(8).Ref(11).I32(2).I32(2);
    // 8: the Int32 entries, the fourth unused
    b.U8(15).I32(8).I32(4).U8(8).I32(1).I32(2).I32(3).I32(0);
    // 9: the text entries: "red", the shared "Ana", then two nulls
    b.U8(17).I32(9).I32(4).String(12, "red").Ref(3).U8(13).U8(2);
    // 11: the badge entries: the shared badge 6, a new badge 13, two nulls
    b.U8(7).I32(11).U8(0).I32(1).I32(4).U8(4).Text("Game.Badge").I32(2).Ref(6).Ref(13).U8(13).U8(2);
    // Badge 13 is referred to by the array before it is defined here, and it borrows the class
    // description of badge 6.
    b.U8(1).I32(13).I32(6).String(14, "Silver").I64(7);
    return b.End();
}

TEST(BinaryRecordRead, ReadsWhatAnotherWriterProducesForTheSameClasses) {
    const Profile p = FromBinaryRecord<Profile>(ProfileRecord());
    EXPECT_EQ(p.name, "Ana");
    EXPECT_EQ(p.level, 42);
    EXPECT_EQ(p.bonus, 99);
    EXPECT_EQ(p.scores, (std::vector<int>{1, 2, 3}));
    // The second tag is the text shared with name, and the two nulls beyond _size are gone.
    EXPECT_EQ(p.tags, (std::vector<std::string>{"red", "Ana"}));
    EXPECT_EQ(p.badge, (Badge{"Gold", 5}));
    // The first entry equals the badge member because both come from object 6; each holds a copy
    // of its own.
    EXPECT_EQ(p.badges, (std::vector<Badge>{{"Gold", 5}, {"Silver", 7}}));
}

// Untyped class records whose values carry their own types, an object written inline where
// its value stands (with a negative id), an ArraySingleObject, and a library record that
// first appears in the middle of an array's entries.
struct Box {
    // The record gives no types for these members, so the declared fields alone decide what the
    // self-describing values must fit.
    std::int32_t count = 0;
    Cell inner;
    std::vector<Cell> things;
    static toolkit::DataFields<Box> Fields() {
        return toolkit::DataFields<Box>("Game.Box")
            .Field("count", &Box::count)
            .Field("inner", &Box::inner)
            .ArrayField("things", &Box::things);
    }
};

std::string BoxRecord() {
    Bytes b;
    b.Header().Library(2, "Game");
    b.U8(3).I32(1).Text("Game.Box").I32(3).Text("count").Text("inner").Text("things").I32(2);  // ClassWithMembers
    // Without member types, a value needs its own record with a type byte, hence 8, 8 and then the
    // four bytes of 42.
    b.U8(8).U8(8).I32(42);                                                                     // MemberPrimitiveTyped Int32
    // The object stands where its value belongs, so no reference points to it. Its negative id
    // must be accepted like any other.
    b.U8(5).I32(-2).Text("Game.Cell").I32(1).Text("v").U8(0).U8(7).I32(2).I16(9);              // inline object
    b.Ref(3);
    b.U8(16).I32(3).I32(3);  // ArraySingleObject of 3
    // A library record between the array header and the first entry defines library 4 but is not
    // an entry; the array still expects three values after it.
    b.Library(4, "Other");
    b.U8(5).I32(5).Text("Game.Cell").I32(1).Text("v").U8(0).U8(7).I32(4).I16(1);
    b.U8(1).I32(6).I32(5).I16(2);
    // The third entry describes the class anew without member types, so its value 3 carries its
    // own Int16 type. The two before it have a typed description and a reuse of that.
    b.U8(3).I32(7).Text("Game.Cell").I32(1).Text("v").I32(4).U8(8).U8(7).I16(3);  // untyped, Int16 value
    return b.End();
}

TEST(BinaryRecordRead, ReadsUntypedAndInlineRecords) {
    const Box box = FromBinaryRecord<Box>(BoxRecord());
    EXPECT_EQ(box.count, 42);
    EXPECT_EQ(box.inner.v, 9);
    EXPECT_EQ(box.things, (std::vector<Cell>{{1}, {2}, {3}}));
}

TEST(BinaryRecordRead, StopsAtMessageEndAndIgnoresWhatFollows) {
    // The tail looks like the rest of a longer file that was overwritten from the start. Reading
    // must stop at MessageEnd and leave these bytes alone.
    const std::string withTail = kTinyRecord + "old content of a longer file"s;
    Tiny t;
    // The return value is the number of bytes used, which is the record without its tail.
    EXPECT_EQ(toolkit::ReadBinaryRecord(toolkit::ClassOf<Tiny>(), &t, withTail), kTinyRecord.size());
    EXPECT_EQ(t, Tiny{});
    std::istringstream in(withTail);
    Tiny s;
    toolkit::ReadBinaryRecord(toolkit::ClassOf<Tiny>(), &s, in);
    EXPECT_EQ(s, Tiny{});
}

TEST(BinaryRecordRead, ConvertsIntegerWidthsWithARangeCheck) {
    // x recorded as an Int64.
    auto record = [](std::int64_t x) {
        Bytes b;
        b.Header().Library(2, "Game");
        b.U8(5).I32(1).Text("Game.Tiny").I32(1).Text("x").U8(0).U8(9).I32(2).I64(x);
        return std::string(b.End());
    };
    // A value that fits is narrowed without loss. 1 << 40 is 1099511627776, far above the Int32
    // limit of 2147483647, and has to be refused instead of cut to its low bits.
    EXPECT_EQ(FromBinaryRecord<Tiny>(record(-5)).x, -5);
    try {
        FromBinaryRecord<Tiny>(record(1LL << 40));
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_STREQ(e.what(), "field 'x': 1099511627776 is out of range for Int32");
    }
}

// ---- damaged and hostile records ----

std::string ErrorOf(const std::string& record) {
    // A successful read returns a marker text instead of an error, so a record that is wrongly
    // accepted fails the caller's comparison and shows why.
    try {
        FromBinaryRecord<Board>(record);
    } catch (const DataError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(BinaryRecordRead, EveryTruncationIsRefused) {
    const std::string full = BoardRecord();
    // The prefixes run from nothing to the record without its last byte, so even a missing
    // MessageEnd alone must be noticed.
    for (std::size_t n = 0; n < full.size(); ++n) {
        // Either a read meets the end, or a length field is found to claim more than is left.
        const std::string message = ErrorOf(full.substr(0, n));
        const bool cutShort = message.find("the record is cut short: the data ends at byte " + std::to_string(n)) != std::string::npos;
        const bool pastEnd =
            message.find("past the end of the data") != std::string::npos || message.find("bytes, but only") != std::string::npos;
        ASSERT_TRUE(cutShort || pastEnd) << "prefix of " << n << " bytes: " << message;
        // The stream overload has to refuse the same prefixes, with whichever message.
        std::istringstream in(full.substr(0, n));
        Board b;
        EXPECT_THROW(toolkit::ReadBinaryRecord(toolkit::ClassOf<Board>(), &b, in), DataError) << n;
    }
}

// A Board record with `tail` as the root's member values and whatever follows them.
std::string BoardWith(const std::string& tail) {
    // The members are declared as row, then corner, the reverse of their order in Board. A tail
    // therefore starts with the value of row, followed by that of corner and then by the objects
    // referred to. End is left to the caller, since many cases must fail before they reach it.
    Bytes b;
    b.Header().Library(2, "Game");
    b.U8(5).I32(1).Text("Game.Board").I32(2).Text("row").Text("corner");
    b.U8(3).U8(4).Text(sample::ListOf("System.Int32, " + sample::kSystemLibrary)).Text("Game.Cell").I32(2).I32(2);
    return b.Raw(tail);
}

std::string IntList(std::int32_t id, std::int32_t itemsId, std::int32_t size) {
    // The size is written as given and is not tied to the array under itemsId, so a case can claim
    // more entries than the array has, or a negative number.
    Bytes b;
    b.U8(4).I32(id).Text(sample::ListOf("System.Int32, " + sample::kSystemLibrary)).I32(3);
    b.Text("_items").Text("_size").Text("_version").U8(7).U8(0).U8(0).U8(8).U8(8).U8(8);
    return b.Ref(itemsId).I32(size).I32(0);
}

// Pairs a damaged record with a part of the message that its refusal must contain.
struct HostileCase {
    const char* name;
    std::string record;
    std::string message;  // the error contains this
};

TEST(BinaryRecordRead, RefusesDamagedAndHostileRecordsWithOneClearError) {
    // Fourteen bytes that claim an array of 2147483647 entries and fill it with one run of nulls.
    // A reader that expanded the run would need gigabytes. The id 5 is the one that the list in
    // the case below names as its array.
    const std::string hugeNulls = Bytes().U8(16).I32(5).I32(0x7FFFFFFF).U8(14).I32(0x7FFFFFFF);
    std::string deep = Bytes().U8(5).I32(1).Text("Game.Board").I32(1).Text("corner").U8(2).I32(2);
    // Each object begins inside the corner value of the one before, and none is finished, so the
    // reader goes down a level for each. 100 levels pass the limit of 64 well before the data runs
    // out.
    for (int i = 0; i < 100; ++i) deep += Bytes().U8(5).I32(100 + i).Text("Game.Cell").I32(1).Text("corner").U8(2).I32(2);
    // Several numbers follow from the bytes. The header takes 1 + 4 * 4 = 17 bytes, so the first
    // record after it is at byte 17. 2147483647 Int32 values need 8589934588 bytes, a product that
    // no longer fits 32 bits. In a text length, four FF bytes give 28 set bits and a final 07
    // three more, which is 2147483647; a final 7F goes past 31 bits.
    const HostileCase cases[] = {
        {"empty", "", "the record is cut short: the data ends at byte 0"},
        {"no header", Bytes().U8(5).I32(1), "does not begin with a serialization header (it begins with record type 5"},
        {"wrong version", Bytes().U8(0).I32(1).I32(-1).I32(2).I32(0), "unsupported format version 2.0"},
        {"unknown record type", Bytes().Header().U8(42), "unknown record type 42 (at byte 17)"},
        {"misplaced record", Bytes().Header().U8(9).I32(1), "record type 9 (MemberReference) cannot stand between"},
        {"MessageEnd as a value", BoardWith(Bytes().U8(11).U8(10).End()), "record type 11 (MessageEnd) cannot stand as a member value"},
        {"a null run outside an array", BoardWith(Bytes().U8(13).U8(2)), "ObjectNullMultiple256) cannot stand as a member value"},
        {"array length of gigabytes", BoardWith(Bytes().Ref(3).U8(10).Raw(IntList(3, 4, 1)).U8(15).I32(4).I32(0x7FFFFFFF).U8(8).I32(1)),
         "an array of 2147483647 Int32 values needs 8589934588 bytes, but only 4 remain"},
        {"text length of gigabytes", BoardWith(Bytes().U8(6).I32(3).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x07).Raw("abc")),
         "the length of a text (2147483647 bytes) runs past the end of the data (3 bytes remain)"},
        {"text length past 31 bits", BoardWith(Bytes().U8(6).I32(3).U8(0xFF).U8(0xFF).U8(0xFF).U8(0xFF).U8(0x7F)),
         "the length of a text is out of range"},
        {"member count of gigabytes", Bytes().Header().U8(5).I32(1).Text("Game.Board").I32(0x7FFFFFFF).Text("row"),
         "a member count of 2147483647 runs past the end of the data"},
        {"negative array length", BoardWith(Bytes().Ref(3).U8(10).U8(15).I32(3).I32(-1)), "negative array length -1"},
        {"two billion nulls behind a list", BoardWith(Bytes().Ref(3).U8(10).Raw(IntList(3, 5, 0x7FFFFFFF)).Raw(hugeNulls).End()),
         "field 'row[0]': the entry is null, and only lists of texts may hold null entries"},
        {"a null run past the array", BoardWith(Bytes().Ref(3).U8(10).U8(16).I32(3).I32(2).U8(13).U8(3)),
         "a run of 3 nulls overruns the array's 2 remaining entries"},
        {"deep inline nesting", Bytes().Header().Library(2, "Game").Raw(deep), "records are nested deeper than 64 levels"},
        {"undefined reference", BoardWith(Bytes().Ref(3).Ref(9).End()),
         "field 'corner': the record refers to object 9, which it does not define"},
        {"list of the wrong class", BoardWith(Bytes().Ref(1).U8(10).End()),
         "field 'row': expected a list, found an object of class 'Game.Board'"},
        {"list longer than its array", BoardWith(Bytes().Ref(3).U8(10).Raw(IntList(3, 4, 5)).U8(15).I32(4).I32(1).U8(8).I32(1).End()),
         "field 'row': the list claims 5 entries but its array holds 1"},
        {"negative list size", BoardWith(Bytes().Ref(3).U8(10).Raw(IntList(3, 4, -1)).U8(15).I32(4).I32(0).U8(8).End()),
         "field 'row': the list's _size -1 is out of range"},
        {"object of another class", BoardWith(Bytes().U8(10).Ref(1).End()),
         "field 'corner': the record holds a 'Game.Board' where a 'Game.Cell' is expected"},
        {"text where a number stands",
         BoardWith(Bytes().U8(10).U8(5).I32(3).Text("Game.Cell").I32(1).Text("v").U8(1).I32(2).String(4, "x").End()),
         "field 'corner.v': expected Int16, found a reference"},
        {"invalid Boolean", Bytes().Header().Library(2, "Game").U8(5).I32(1).Text("Game.Tiny").I32(1).Text("on").U8(0).U8(1).I32(2).U8(7),
         "invalid Boolean value 7"},
        {"text that is not UTF-8", BoardWith(Bytes().U8(6).I32(3).Text("\xC3\x28")), "a text is not valid UTF-8"},
        {"unknown library", Bytes().Header().U8(5).I32(1).Text("Game.Board").I32(0).I32(7),
         "class 'Game.Board' names library 7, which no earlier BinaryLibrary record defines"},
        {"object defined twice", BoardWith(Bytes().U8(6).I32(1).Text("x")), "object id 1 is defined twice"},
        {"root not defined", Bytes().Header(5).End(), "the header names object 5 as the root, but the record does not define it"},
        {"ClassWithId without a description", BoardWith(Bytes().U8(1).I32(3).I32(77)),
         "ClassWithId refers to the class of object 77, which no earlier record describes"},
        {"multi-dimensional array", BoardWith(Bytes().U8(7).I32(3).U8(2).I32(2)), "multi-dimensional arrays (rank 2) are not supported"},
        {"array with a lower bound", BoardWith(Bytes().U8(7).I32(3).U8(3).I32(1).I32(1).I32(5)),
         "arrays with a lower bound of 5 are not supported"},
        {"invalid primitive type", BoardWith(Bytes().U8(8).U8(4)), "invalid primitive type 4 for a typed primitive"},
        {"two members of one name",
         Bytes()
             .Header()
             .Library(2, "Game")
             .U8(5)
             .I32(1)
             .Text("Game.Tiny")
             .I32(2)
             .Text("x")
             .Text("x")
             .U8(0)
             .U8(0)
             .U8(8)
             .U8(8)
             .I32(2)
             .I32(1)
             .I32(2)
             .End(),
         "class 'Game.Tiny' has two members named 'x'"},
    };
    for (const HostileCase& c : cases) {
        std::string message;
        try {
            // These two records describe Game.Tiny, so they are read as Tiny and the others as
            // Board. The choice goes by the case's name, so renaming either case means changing
            // this line as well.
            if (std::string(c.name) == "invalid Boolean" || std::string(c.name) == "two members of one name")
                FromBinaryRecord<Tiny>(c.record);
            else FromBinaryRecord<Board>(c.record);
            // Reached only when the read did not throw; the text matches no expected message, so
            // the check below reports the case by name.
            message = "(no error)";
        } catch (const DataError& e) {
            message = e.what();
        }
        // A search is used instead of equality, because the full message may add details such as
        // the byte position.
        EXPECT_NE(message.find(c.message), std::string::npos) << c.name << ": " << message;
    }
}

// A List<Game.Cell> of size 2 whose second entry is null.
std::string NullCellRecord() {
    // The list is intact apart from the null, with _size equal to the array's length 2, so only
    // the null entry can cause the refusal.
    Bytes b;
    b.Header().Library(2, "Game");
    b.U8(5).I32(1).Text("Game.Board").I32(1).Text("cells").U8(3).Text(sample::ListOf("Game.Cell, Game")).I32(2).Ref(3);
    b.U8(4).I32(3).Text(sample::ListOf("Game.Cell, Game")).I32(3).Text("_items").Text("_size").Text("_version");
    b.U8(4).U8(0).U8(0).Text("Game.Cell[]").I32(2).U8(8).U8(8).Ref(4).I32(2).I32(0);
    // Two entries, a reference to cell 5 and a null record. The null lies inside _size, unlike the
    // spare nulls in ProfileRecord, which are ignored.
    b.U8(7).I32(4).U8(0).I32(1).I32(2).U8(4).Text("Game.Cell").I32(2).Ref(5).U8(10);
    b.U8(5).I32(5).Text("Game.Cell").I32(1).Text("v").U8(0).U8(7).I32(2).I16(1);
    return b.End();
}

TEST(BinaryRecordRead, NullListEntriesAreRefusedNotInvented) {
    EXPECT_EQ(ErrorOf(NullCellRecord()), "field 'cells[1]': the entry is null, and only lists of texts may hold null entries");
}

// Both readers read nulls by one rule: a null text reads as "", a null list as empty, a null
// entry of a list of texts as ""; a null object keeps its constructor value. Checked on a
// hand-written record and a hand-written JSON text that hold the same nulls.
struct Defaults {
    // Each default is non-empty, so a null that reads as empty can be told apart from a member
    // that was skipped. Only the badge is expected to keep its default.
    std::string name = "unnamed";
    std::vector<int> scores = {7};
    std::vector<std::string> tags = {"x"};
    Badge badge{"Bronze", 1};
    static toolkit::DataFields<Defaults> Fields() {
        return toolkit::DataFields<Defaults>("Game.Profile")
            .Field("name", &Defaults::name)
            .Field("scores", &Defaults::scores)
            .Field("tags", &Defaults::tags)
            .Field("badge", &Defaults::badge);
    }
};

TEST(NullRule, BinaryAndJsonReadersTreatNullsAlike) {
    const std::string listInt = sample::ListOf("System.Int32, " + sample::kSystemLibrary);
    const std::string listString = sample::ListOf("System.String, " + sample::kSystemLibrary);
    Bytes b;
    b.Header().Library(2, "Game");
    b.U8(5).I32(1).Text("Game.Profile").I32(4).Text("name").Text("scores").Text("tags").Text("badge");
    // The first I32(2) closes the type details of badge with its class's library; the second is
    // the library of the root itself.
    b.U8(1).U8(3).U8(3).U8(4).Text(listInt).Text(listString).Text("Game.Badge").I32(2).I32(2);
    b.U8(10).U8(10).Ref(5).U8(10);  // name, scores and badge null; tags a list
    b.U8(4).I32(5).Text(listString).I32(3).Text("_items").Text("_size").Text("_version");
    b.U8(6).U8(0).U8(0).U8(8).U8(8).Ref(9).I32(3).I32(1);
    // The null takes the middle place, so a reader that dropped it would give two entries and move
    // "blue" forward.
    b.U8(17).I32(9).I32(3).String(12, "red").U8(10).String(13, "blue");  // "red", null, "blue"
    const Defaults fromBinary = toolkit::FromBinaryRecord<Defaults>(std::string(b.End()));
    const Defaults fromJson = toolkit::FromJsonText<Defaults>(R"({"name":null,"scores":null,"tags":["red",null,"blue"],"badge":null})");
    // One set of checks runs over both results, and the trace text tells which reader failed.
    for (const Defaults* d : {&fromBinary, &fromJson}) {
        SCOPED_TRACE(d == &fromBinary ? "binary" : "JSON");
        EXPECT_EQ(d->name, "");
        EXPECT_TRUE(d->scores.empty());
        EXPECT_EQ(d->tags, (std::vector<std::string>{"red", "", "blue"}));
        EXPECT_EQ(d->badge, (Badge{"Bronze", 1}));
    }

    // Null numbers and null entries of other lists are refused (the binary reader's refusal
    // is NullListEntriesAreRefusedNotInvented), naming the entry.
    const struct {
        const char* text;
        const char* message;
    } refusals[] = {
        {R"({"scores":[1,null]})", "field 'scores[1]': expected a number, found null"},
        {R"({"badges":[null]})", "field 'badges[0]': the entry is null, and only lists of texts may hold null entries"},
        {R"({"level":null})", "field 'level': expected a number, found null"},
    };
    // The refusals are read as Profile, because Defaults has no level or badges. ADD_FAILURE does
    // not leave the test, so the remaining cases still run after one is wrongly accepted.
    for (const auto& c : refusals) {
        try {
            toolkit::FromJsonText<Profile>(c.text);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const toolkit::DataError& e) {
            EXPECT_EQ(std::string(e.what()), c.message) << c.text;
        }
    }
}

// Node records: object `id` with value `id` and a list of `refs` (ids of nodes).
std::string NodeRecords(const std::vector<std::pair<int, std::vector<int>>>& nodes) {
    // The node records come first and their lists and arrays after them, so each children member
    // is a forward reference. The first node must have id 1, because the header names object 1 as
    // the root.
    const std::string listNode = sample::ListOf("Game.Node, Game");
    Bytes b;
    b.Header().Library(2, "Game");
    bool first = true;
    // List and array ids start at 1000, so they stay clear of the node ids, which go up to 70 in
    // these tests. Node 2 may share its number with library 2, since the two are counted apart.
    int next = 1000;
    std::string tail;
    for (const auto& [id, refs] : nodes) {
        if (first) {
            b.U8(5).I32(id).Text("Game.Node").I32(2).Text("value").Text("children").U8(0).U8(3).U8(8).Text(listNode).I32(2);
        } else {
            // Later nodes reuse the class description written with the first one and carry only
            // their ids and values.
            b.U8(1).I32(id).I32(nodes[0].first);
        }
        const int list = next++;
        const int items = next++;
        b.I32(id).Ref(list);
        Bytes l;
        l.U8(4).I32(list).Text(listNode).I32(3).Text("_items").Text("_size").Text("_version");
        l.U8(4).U8(0).U8(0).Text("Game.Node[]").I32(2).U8(8).U8(8).Ref(items).I32(static_cast<int>(refs.size())).I32(0);
        // The length is the number of references, so a node without any gets an array of length 0
        // and no entries.
        l.U8(7).I32(items).U8(0).I32(1).I32(static_cast<int>(refs.size())).U8(4).Text("Game.Node").I32(2);
        for (int r : refs) l.Ref(r);
        tail += l.str();
        first = false;
    }
    return b.Raw(tail).End();
}

TEST(BinaryRecordRead, RefusesReferenceCycles) {
    // One node that holds itself, and a loop 1, 2, 3, 1. In both the repeated object is 1, and the
    // message check tells cycle detection apart from the limit on depth.
    const std::string selfLoop = NodeRecords({{1, {1}}});
    const std::string longLoop = NodeRecords({{1, {2}}, {2, {3}}, {3, {1}}});
    for (const std::string& rec : {selfLoop, longLoop}) {
        try {
            FromBinaryRecord<sample::Node>(rec);
            FAIL() << "expected an error";
        } catch (const DataError& e) {
            EXPECT_NE(std::string(e.what()).find("reference cycle: object 1 contains itself"), std::string::npos) << e.what();
        }
    }
}

TEST(BinaryRecordRead, SharedReferencesAreCopiedButCannotExplode) {
    // A diamond: node 1 holds node 2 twice; both copies are read.
    const auto diamond = FromBinaryRecord<sample::Node>(NodeRecords({{1, {2, 2}}, {2, {}}}));
    ASSERT_EQ(diamond.children.size(), 2u);
    // Both entries come from one object in the record, so the copies must be equal.
    EXPECT_EQ(diamond.children[0], diamond.children[1]);

    // Six levels of 400 references to the next node: 400^6 copies from a record of about 10 kB.
    std::vector<std::pair<int, std::vector<int>>> nodes;
    // Node 1 refers 400 times to node 2, and so on up to node 6, which refers to the empty node 7.
    // Copying each reference would make 400^6, about 4 * 10^15, nodes.
    for (int level = 1; level <= 6; ++level) nodes.push_back({level, std::vector<int>(400, level + 1)});
    nodes.push_back({7, {}});
    const std::string bomb = NodeRecords(nodes);
    // The time is taken because the refusal has to come early, from a limit on the expanded
    // copies, and not after long work. The 20 seconds leave wide room for slow machines.
    const auto start = std::chrono::steady_clock::now();
    try {
        FromBinaryRecord<sample::Node>(bomb);
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("the record's shared references expand to more than"), std::string::npos) << e.what();
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(BinaryRecordRead, RefusesNestingDeeperThanTheLimit) {
    std::vector<std::pair<int, std::vector<int>>> nodes;
    // Nodes 1 to 69 each hold the next one, and node 70 ends the chain. The records lie side by
    // side in the data and are joined by references, so it is the depth of the objects that passes
    // 64 here, not the inline nesting of records tested above.
    for (int i = 1; i <= 70; ++i) nodes.push_back({i, i < 70 ? std::vector<int>{i + 1} : std::vector<int>{}});
    try {
        FromBinaryRecord<sample::Node>(NodeRecords(nodes));
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("objects are nested deeper than 64 levels"), std::string::npos) << e.what();
        // Searching backwards from position 0 can match only at the start, so this checks a
        // prefix: the path in the message must begin at the root's own children.
        EXPECT_EQ(std::string(e.what()).rfind("field 'children[0].children[0].", 0), 0u) << e.what();
    }
}

}  // namespace
