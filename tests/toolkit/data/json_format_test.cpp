// JSON text of data objects: the exact text written, reading back, and refusals that name
// the field.
#include "toolkit/data/json_format.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

#include "tests/toolkit/data/sample_data.h"

namespace {

using sample::SaveGame;
using toolkit::DataError;
using toolkit::FromJsonText;
using toolkit::ToJsonText;

// Returns the message of the DataError that reading raises, or a fixed marker when the text is
// accepted, so an input that should have been refused shows up as a plain text mismatch. Only
// DataError is caught: an exception of another type would escape and fail the calling test.
std::string ReadError(const std::string& text) {
    try {
        FromJsonText<SaveGame>(text);
    } catch (const DataError& e) {
        return e.what();
    }
    return "(no error)";
}

// The writing counterpart of ReadError, with the same marker for data that was written without
// complaint.
std::string WriteError(const SaveGame& s) {
    try {
        ToJsonText(s);
    } catch (const DataError& e) {
        return e.what();
    }
    return "(no error)";
}

TEST(JsonText, IsOneCompactObjectInDeclarationOrder) {
    EXPECT_EQ(ToJsonText(sample::FullSave()), R"({"level":12,"money":-9000000000,"small":255,"big":18446744073709551615,"delta":-32768,)"
                                              R"("playTime":1234.5,"playerName":"Zoë \"the\" Knocker","scores":[3,-1,2147483647],)"
                                              R"("tags":["red","","ünï"],"flags":[true,false,true],)"
                                              R"("items":[{"id":"sword","count":1},{"id":"shield","count":2}],"weights":[0.1,-2.5],)"
                                              R"("names":["a","b"],"slots":[{"id":"gem","count":9}],)"
                                              R"("settings":{"volume":0.25,"muted":true,"language":"fr"}})");
}

TEST(JsonText, FloatsUseTheirShortestDigitsAndReadBackExactly) {
    SaveGame s;
    // Each value strains the digit choice: 0.1f widened to double would print as
    // 0.10000000149011612, 3.4028235e38f is the largest float, 1e-45f rounds to the smallest
    // positive one, and 16777216 is 2^24, where whole floats start to lie 2 apart.
    s.weights = {0.1f, 1.0f, 3.4028235e38f, 1e-45f, -0.0f, 16777216.0f, 0.3f};
    const std::string text = ToJsonText(s);
    EXPECT_NE(text.find(R"("weights":[0.1,1.0,3.4028235e+38,1e-45,-0.0,16777216.0,0.3])"), std::string::npos) << text;
    // Vector comparison uses ==, under which -0.0f equals 0.0f, so the sign of zero is checked
    // only by the text above.
    EXPECT_EQ(FromJsonText<SaveGame>(text).weights, s.weights);
}

TEST(JsonText, RoundTripsEveryKind) {
    const SaveGame s = sample::FullSave();
    EXPECT_EQ(FromJsonText<SaveGame>(ToJsonText(s)), s);
    // A default save has empty lists and texts, which must come back empty.
    EXPECT_EQ(FromJsonText<SaveGame>(ToJsonText(SaveGame{})), SaveGame{});
}

TEST(JsonText, MissingMembersKeepConstructorValuesAndUnknownOnesAreSkipped) {
    // The nested settings object gives one of its three members, so the other two show that
    // default values survive inside nested objects too. The item likewise has a count and no id.
    const SaveGame s = FromJsonText<SaveGame>(R"({"level":4,"extra":{"deep":[[[[1]]]]},"settings":{"muted":true},"items":[{"count":3}]})");
    EXPECT_EQ(s.level, 4);
    EXPECT_EQ(s.settings.volume, 1.0f);
    EXPECT_TRUE(s.settings.muted);
    EXPECT_EQ(s.settings.language, "en");
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_EQ(s.items[0], (sample::Item{"", 3}));
    // Reading does not leave the values of Init behind: those would be level 1, the name "Player"
    // and one sword, whereas SaveGame{} has level 0 and an empty name.
    EXPECT_EQ(FromJsonText<SaveGame>("{}"), SaveGame{});
}

TEST(JsonText, NumbersConvertWhenTheyFitTheirField) {
    // The spelling of a number does not decide its fit: 7.0 has no fraction and goes into an int,
    // and the whole numbers 3 and 2 go into a double and a float.
    const SaveGame s = FromJsonText<SaveGame>(R"({"level":7.0,"playTime":3,"small":0,"settings":{"volume":2}})");
    EXPECT_EQ(s.level, 7);
    EXPECT_EQ(s.playTime, 3.0);
    EXPECT_EQ(s.settings.volume, 2.0f);
}

TEST(JsonText, ReadRefusalsNameTheFieldAndTheProblem) {
    // Paths in the messages use a dot for a nested object and a zero-based index for a list entry.
    // Several inputs sit just outside a limit: 9223372036854775808 is 2^63, one more than Int64
    // holds, and 1e39 is fine as a double but above the largest float, about 3.4e38.
    const struct {
        const char* text;
        const char* message;
    } cases[] = {
        {R"([1,2])", "expected a JSON object at the top level, found array"},
        {R"("text")", "expected a JSON object at the top level, found string"},
        {R"({"level":"3"})", "field 'level': expected a number, found string"},
        {R"({"level":2.5})", "field 'level': 2.5 is not a whole number, as Int32 needs"},
        {R"({"small":300})", "field 'small': 300 is out of range for Byte"},
        {R"({"small":-1})", "field 'small': -1 is out of range for Byte"},
        {R"({"big":-1})", "field 'big': -1 is out of range for UInt64"},
        {R"({"money":9223372036854775808})", "field 'money': 9223372036854775808 is out of range for Int64"},
        {R"({"level":1e300})", "field 'level': 1e+300 is out of range for Int32"},
        {R"({"settings":{"volume":1e39}})", "field 'settings.volume': 1e+39 is out of range for Single"},
        {R"({"flags":[true,1]})", "field 'flags[1]': expected true or false, found number"},
        {R"({"items":[{"id":"a"},{"id":5}]})", "field 'items[1].id': expected a text, found number"},
        {R"({"items":{"id":"a"}})", "field 'items': expected an array, found object"},
        {R"({"small":null})", "field 'small': expected a number, found null"},
        {R"({"items":[null]})", "field 'items[0]': the entry is null, and only lists of texts may hold null entries"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadError(c.text), c.message) << c.text;
}

TEST(JsonText, TextThatIsNotJsonGivesTheParsersMessage) {
    const std::string message = ReadError("not json");
    // rfind with position 0 can match only at the start, so this is a prefix test that leaves the
    // rest of the parser's wording free. The error is at column 2 because "n" could still begin
    // null, but "o" cannot continue it.
    EXPECT_EQ(message.rfind("[json.exception.parse_error.101] parse error at line 1, column 2", 0), 0u) << message;
    EXPECT_NE(ReadError(R"({"level":1)").find("parse_error"), std::string::npos);
    // The byte FF never occurs in valid UTF-8, so the parser refuses it inside an otherwise
    // well-formed string.
    EXPECT_NE(ReadError("{\"playerName\":\"\xFF\"}").find("parse_error"), std::string::npos);
    EXPECT_NE(ReadError("").find("parse_error"), std::string::npos);
}

TEST(JsonText, DeepInputIsReadWithoutRecursionAndDeepDataIsRefused) {
    // 200,000 nested arrays in a member nobody declared (far past any stack if parsed by
    // recursion): parsed and skipped.
    const std::string deep = "{\"x\":" + std::string(200000, '[') + std::string(200000, ']') + "}";
    EXPECT_EQ(FromJsonText<SaveGame>(deep), SaveGame{});

    // Nesting along declared fields stops at the limit, on write and on read.
    EXPECT_EQ(FromJsonText<sample::Node>(ToJsonText(sample::Chain(64))), sample::Chain(64));
    std::string text;
    // Each round opens one node object and its children list, giving 70 nested objects against a
    // limit of 64. The text is built by hand because ToJsonText would refuse to write such a
    // chain.
    for (int i = 0; i < 70; ++i) text += "{\"children\":[";
    for (int i = 0; i < 70; ++i) text += "]}";
    try {
        FromJsonText<sample::Node>(text);
        FAIL() << "expected an error";
    } catch (const DataError& e) {
        EXPECT_NE(std::string(e.what()).find("objects are nested deeper than 64 levels"), std::string::npos) << e.what();
    }
    // 65 is the first depth past the limit; with the 64-node chain accepted above, this fixes the
    // exact boundary for writing.
    EXPECT_THROW(ToJsonText(sample::Chain(65)), DataError);
}

TEST(JsonText, WriteRefusesWhatJsonCannotHold) {
    SaveGame nan;
    nan.playTime = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(WriteError(nan), "field 'playTime': holds NaN, which JSON cannot represent");
    SaveGame inf;
    inf.slots = {{"a", 1}};
    // The first weight is valid, so the message must carry index 1 and not merely the name of the
    // list.
    inf.weights = {1.0f, std::numeric_limits<float>::infinity()};
    EXPECT_EQ(WriteError(inf), "field 'weights[1]': holds an infinite number, which JSON cannot represent");
    SaveGame bad;
    bad.settings.language = "\xC0\xAF";  // an overlong '/'
    // The byte number is an offset into the text, and the bad sequence starts at its beginning.
    EXPECT_EQ(WriteError(bad), "field 'settings.language': the text is not valid UTF-8 (byte 0)");
}

}  // namespace
