#include "app/scene_files.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <set>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/charconv_compat.h"
#include "engine/math/quaternion.h"
#include "engine/services/files.h"
#include "engine/physics/box_sweep.h"

namespace app {

using json = nlohmann::json;
using engine::Vector2;
using engine::Vector3;

// ---- messages ------------------------------------------------------------------------------

namespace {

// Makes `s` safe for a one-line message: control characters become \n, \t or \xNN.
std::string OneLine(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    // Reading the bytes as unsigned keeps UTF-8 intact: bytes from 0x80 up fail the `< 0x20` test
    // and are copied. Where plain char is signed they would be negative and be escaped.
    for (unsigned char ch : s) {
        if (ch == '\n') {
            out += "\\n";
        } else if (ch == '\r') {
            out += "\\r";
        } else if (ch == '\t') {
            out += "\\t";
        } else if (ch < 0x20 || ch == 0x7f) {
            // Byte 0x1B becomes the four characters \x1B, which fit the buffer with their
            // terminator.
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", ch);
            out += buf;
        } else {
            out += static_cast<char>(ch);
        }
    }
    return out;
}

// Builds "file: field: problem" and leaves the field part out when it is empty, as for an error
// about the whole file. The parts go through OneLine because file names and JSON keys may hold
// line breaks that would split the message.
std::string Compose(const std::string& file, const std::string& field, const std::string& problem) {
    std::string m = OneLine(file.empty() ? std::string("(unnamed)") : file);
    if (!field.empty()) m += ": " + OneLine(field);
    m += ": " + OneLine(problem);
    return m;
}

// Shortest text that reads back as the same double.
std::string Num(double v) {
    char buf[64];
    auto r = engine::compat::to_chars(buf, buf + sizeof buf, v);
    // to_chars writes no terminator, so the length comes from the end pointer it returns.
    return std::string(buf, r.ptr);
}

// Shortest text that reads back as the same float.
std::string NumF(float v) {
    // The float overload matters: 0.1f prints as 0.1 here, but as 0.10000000149011612 once widened
    // to double.
    char buf[64];
    auto r = engine::compat::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

// A text cut to at most 40 characters for messages.
std::string Short(const std::string& s) {
    constexpr std::size_t kShown = 40;
    if (s.size() <= kShown) return s;
    // The limit counts bytes, and s[cut] is the first byte left out. If a two-byte character sits
    // at bytes 39 and 40, s[40] is a continuation byte, the cut steps back to 39 and the character
    // is dropped whole. The dots come on top of the 40.
    std::size_t cut = kShown;
    while (cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80) --cut;  // keep UTF-8 whole
    return s.substr(0, cut) + "...";
}
std::string Quote(const std::string& s) { return "\"" + Short(s) + "\""; }

// A whole number of a JSON value, as text.
std::string IntText(const json& j) {
    // Values above the int64 maximum need the unsigned branch: 18446744073709551615 would print as
    // -1 through the signed one.
    return j.is_number_unsigned() ? std::to_string(j.get<std::uint64_t>()) : std::to_string(j.get<std::int64_t>());
}

// What a JSON value is, for "found ..." in messages.
std::string Describe(const json& j) {
    switch (j.type()) {
        case json::value_t::null: return "null";
        case json::value_t::boolean: return j.get<bool>() ? "true" : "false";
        case json::value_t::number_integer:
        case json::value_t::number_unsigned: return "the whole number " + IntText(j);
        case json::value_t::number_float: return "the number " + Num(j.get<double>());
        case json::value_t::string: return "the text " + Quote(j.get<std::string>());
        case json::value_t::array: return "an array of " + std::to_string(j.size()) + (j.size() == 1 ? " item" : " items");
        case json::value_t::object: return "an object";
        // Parsed JSON text yields neither of the kinds left over, binary and discarded; the branch
        // makes sure that a string is returned regardless.
        default: return "a value of an unexpected kind";
    }
}

std::string Join(const std::string& path, std::string_view key) { return path.empty() ? std::string(key) : path + "." + std::string(key); }
std::string Index(const std::string& path, std::size_t i) { return path + "[" + std::to_string(i) + "]"; }

}  // namespace

DataError::DataError(std::string file, std::string field, std::string problem)
    : std::runtime_error(Compose(file, field, problem)), file_(std::move(file)), field_(std::move(field)), problem_(std::move(problem)) {}

// ---- reading JSON values -------------------------------------------------------------------

namespace {

struct Ctx {
    const std::string& file;
    [[noreturn]] void Fail(const std::string& field, const std::string& problem) const { throw DataError(file, field, problem); }
};

// Parses `text`, refusing oversized files, duplicate keys and deep nesting.
json ParseText(const Ctx& c, std::string_view text) {
    if (text.size() > kMaxDataFileBytes)
        c.Fail("", "the file has " + std::to_string(text.size()) + " bytes, more than the limit of " + std::to_string(kMaxDataFileBytes));
    // Where the parser is: one frame per open array or object, with the path of that container.
    struct Frame {
        bool object;
        std::string path;
        std::size_t next = 0;  // arrays: index of the next element
        std::string key;       // objects: the key just read
        std::set<std::string> keys;
    };
    std::vector<Frame> stack;
    // Path of the value that starts now (and, in an array, moves on to the next index).
    auto valuePath = [&stack]() -> std::string {
        if (stack.empty()) return "";
        Frame& f = stack.back();
        if (f.object) return Join(f.path, f.key);
        return Index(f.path, f.next++);
    };
    json::parser_callback_t cb = [&](int, json::parse_event_t ev, json& parsed) -> bool {
        switch (ev) {
            case json::parse_event_t::object_start:
            case json::parse_event_t::array_start: {
                std::string p = valuePath();
                if (static_cast<int>(stack.size()) >= kMaxJsonDepth)
                    c.Fail(p, "arrays and objects are nested more than " + std::to_string(kMaxJsonDepth) + " deep");
                stack.push_back(Frame{ev == json::parse_event_t::object_start, std::move(p), 0, {}, {}});
                break;
            }
            case json::parse_event_t::object_end:
            case json::parse_event_t::array_end:
                if (!stack.empty()) stack.pop_back();
                break;
            case json::parse_event_t::key:
                if (!stack.empty() && stack.back().object) {
                    Frame& f = stack.back();
                    f.key = parsed.get<std::string>();
                    if (!f.keys.insert(f.key).second) c.Fail(Join(f.path, f.key), "the key appears twice in one object");
                }
                break;
            case json::parse_event_t::value: valuePath(); break;
        }
        return true;
    };
    try {
        return json::parse(text.begin(), text.end(), cb);
    } catch (const json::exception& e) {
        // nlohmann's texts start with "[json.exception.parse_error.101] "; keep what follows.
        std::string what = e.what();
        std::size_t close = what.find("] ");
        if (what.rfind("[json.exception.", 0) == 0 && close != std::string::npos) what = what.substr(close + 2);
        // Bytes of the file that the parser quotes are shown as \xNN where they are not printable
        // ASCII (a byte that is not UTF-8 would otherwise reach the terminal as it is).
        std::string shown;
        for (unsigned char ch : what) {
            if (ch >= 0x20 && ch < 0x7F) {
                shown += static_cast<char>(ch);
                continue;
            }
            static const char* const kHex = "0123456789ABCDEF";
            shown += std::string("\\x") + kHex[ch >> 4] + kHex[ch & 15];
        }
        what = shown;
        // A text value holding a byte that is not UTF-8 is named by its field: the key before it
        // has been read when the parser stops inside the value.
        std::string field;
        if (what.find("ill-formed UTF-8") != std::string::npos && !stack.empty()) {
            const Frame& f = stack.back();
            field = f.object ? Join(f.path, f.key) : Index(f.path, f.next);
        }
        c.Fail(field, "not valid JSON: " + what);
    }
}

// One JSON object with a fixed set of fields: refuses other types and unknown fields.
class Fields {
public:
    // Kind and field names are checked before a value is read, so a misspelt field is reported as
    // unknown rather than as a missing one: a block with "colour" in place of "color" fails on
    // "colour". The context and the JSON value are kept by reference and must outlive this object;
    // path_ is an own copy.
    Fields(const Ctx& c, const json& j, std::string path, std::initializer_list<const char*> known, const char* what)
        : c_(c), j_(j), path_(std::move(path)) {
        if (!j.is_object()) c.Fail(path_, std::string("expected an object (") + what + "), found " + Describe(j));
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) {
                std::string list;
                for (const char* k : known) list += (list.empty() ? "" : ", ") + std::string(k);
                // The key comes from the file and may be very long, so it is cut for the message.
                c.Fail(Join(path_, Short(it.key())), std::string("unknown field (") + what + " has " + list + ")");
            }
        }
    }
    // The field's value, or null when it is absent.
    const json* Optional(const char* key) const {
        // A field present with the value null gives a pointer to that null value, not nullptr. It
        // therefore goes on to the field's reader, which refuses it for its kind instead of
        // treating it as absent.
        auto it = j_.find(key);
        return it == j_.end() ? nullptr : &*it;
    }
    const json& Required(const char* key) const {
        const json* v = Optional(key);
        if (!v) c_.Fail(Path(key), "the required field is missing");
        return *v;
    }
    std::string Path(const char* key) const { return Join(path_, key); }

private:
    const Ctx& c_;
    const json& j_;
    std::string path_;
};

std::int64_t ReadInt(const Ctx& c, const json& j, const std::string& path, std::int64_t lo, std::int64_t hi, const std::string& range) {
    if (!j.is_number_integer()) c.Fail(path, "expected a whole number, found " + Describe(j));
    bool out = false;
    std::int64_t v = 0;
    if (j.is_number_unsigned()) {
        std::uint64_t u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(hi)) out = true;
        else v = static_cast<std::int64_t>(u);
    } else {
        v = j.get<std::int64_t>();
    }
    if (out || v < lo || v > hi) c.Fail(path, IntText(j) + " is out of range (expected " + range + ")");
    return v;
}

// A range of float values; limits and values are compared as the floats the game uses, so a
// value written from a float reads back within the same range.
struct Range {
    float lo, hi;
    bool loOpen = false;  // lo itself is not allowed
    std::string Text() const { return loOpen ? "more than " + NumF(lo) + " and at most " + NumF(hi) : NumF(lo) + " to " + NumF(hi); }
};

float ReadFloat(const Ctx& c, const json& j, const std::string& path, const Range& r) {
    if (!j.is_number()) c.Fail(path, "expected a number, found " + Describe(j));
    const double v = j.get<double>();
    if (!std::isfinite(v)) c.Fail(path, "the number is not finite");
    const bool fits = std::fabs(v) <= double(std::numeric_limits<float>::max());
    const float f = fits ? static_cast<float>(v) : 0.0f;
    if (!fits || f < r.lo || f > r.hi || (r.loOpen && f <= r.lo)) c.Fail(path, Num(v) + " is out of range (expected " + r.Text() + ")");
    return f;
}

Vector3 ReadVector3(const Ctx& c, const json& j, const std::string& path, const Range& r) {
    if (!j.is_array() || j.size() != 3) c.Fail(path, "expected an array of 3 numbers [x, y, z], found " + Describe(j));
    return {ReadFloat(c, j[0], Index(path, 0), r), ReadFloat(c, j[1], Index(path, 1), r), ReadFloat(c, j[2], Index(path, 2), r)};
}

Vector2 ReadVector2(const Ctx& c, const json& j, const std::string& path, const Range& r) {
    if (!j.is_array() || j.size() != 2) c.Fail(path, "expected an array of 2 numbers [x, y], found " + Describe(j));
    return {ReadFloat(c, j[0], Index(path, 0), r), ReadFloat(c, j[1], Index(path, 1), r)};
}

bool ReadBool(const Ctx& c, const json& j, const std::string& path) {
    if (!j.is_boolean()) c.Fail(path, "expected true or false, found " + Describe(j));
    return j.get<bool>();
}

// Gives -1 for a character that is not a hexadecimal digit; ReadColor relies on that sign to
// reject the text.
int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
}

engine::Color ReadColor(const Ctx& c, const json& j, const std::string& path) {
    const std::string kExpected = "expected a colour text \"#RRGGBB\" (six hexadecimal digits), found ";
    if (!j.is_string()) c.Fail(path, kExpected + Describe(j));
    const std::string& s = j.get_ref<const std::string&>();
    int d[6] = {};
    bool ok = s.size() == 7 && s[0] == '#';
    // `ok` guards the indexing: with a wrong length or no '#', the loop does not start, and it
    // stops at the first bad digit. "#FF8000" fills d with 15, 15, 8, 0, 0, 0.
    for (int i = 0; ok && i < 6; ++i) ok = (d[i] = HexDigit(s[static_cast<std::size_t>(i) + 1])) >= 0;
    if (!ok) c.Fail(path, kExpected + Describe(j));
    // Two digits make one channel from 0 to 255, so 8 and 0 give 128, or about 0.502. The text has
    // no place for alpha, so it is set to opaque.
    return {static_cast<float>(d[0] * 16 + d[1]) / 255.0f, static_cast<float>(d[2] * 16 + d[3]) / 255.0f,
            static_cast<float>(d[4] * 16 + d[5]) / 255.0f, 1.0f};
}

// A list of `lo` to `hi` items.
const json& ReadList(const Ctx& c, const json& j, const std::string& path, std::size_t lo, std::size_t hi) {
    if (!j.is_array()) c.Fail(path, "expected an array, found " + Describe(j));
    if (j.size() < lo)
        c.Fail(path,
               lo == 1 ? "the list is empty (it needs at least one item)" : "the list has fewer than " + std::to_string(lo) + " items");
    if (j.size() > hi) c.Fail(path, "the list has " + std::to_string(j.size()) + " items, more than the limit of " + std::to_string(hi));
    return j;
}

// ---- levels --------------------------------------------------------------------------------

const Range kCoordinates{-kMaxCoordinate, kMaxCoordinate};
const Range kAngles{-360, 360};
const Range kSizes{kMinBoxSize, kMaxBoxSize};

PieceData ReadPiece(const Ctx& c, const json& j, const std::string& path) {
    Fields f(c, j, path, {"offset", "size"}, "a piece");
    PieceData p;
    p.offset = ReadVector3(c, f.Required("offset"), f.Path("offset"), kCoordinates);
    p.size = ReadVector3(c, f.Required("size"), f.Path("size"), kSizes);
    return p;
}

BlockData ReadBlock(const Ctx& c, const json& j, const std::string& path, int& totalPieces) {
    Fields f(c, j, path, {"position", "rotation", "pieces", "color", "variant", "arrows"}, "a block");
    BlockData b;
    b.position = ReadVector3(c, f.Required("position"), f.Path("position"), kCoordinates);
    b.rotation = ReadVector3(c, f.Required("rotation"), f.Path("rotation"), kAngles);
    const json& pieces = ReadList(c, f.Required("pieces"), f.Path("pieces"), 1, kMaxPiecesPerBlock);
    if (totalPieces + static_cast<int>(pieces.size()) > kMaxPieces)
        c.Fail(f.Path("pieces"), "the level has more than " + std::to_string(kMaxPieces) + " pieces in all");
    totalPieces += static_cast<int>(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) b.pieces.push_back(ReadPiece(c, pieces[i], Index(f.Path("pieces"), i)));
    b.color = ReadColor(c, f.Required("color"), f.Path("color"));
    if (const json* v = f.Optional("variant"))
        b.variant = static_cast<int>(ReadInt(c, *v, f.Path("variant"), 0, std::numeric_limits<std::int32_t>::max(), "0 to 2147483647"));
    if (const json* v = f.Optional("arrows")) b.arrows = ReadBool(c, *v, f.Path("arrows"));
    return b;
}

ObstacleData ReadObstacle(const Ctx& c, const json& j, const std::string& path) {
    Fields f(c, j, path, {"position", "size", "rotation"}, "an obstacle");
    ObstacleData o;
    o.position = ReadVector3(c, f.Required("position"), f.Path("position"), kCoordinates);
    o.size = ReadVector3(c, f.Required("size"), f.Path("size"), kSizes);
    if (const json* v = f.Optional("rotation")) o.rotation = ReadVector3(c, *v, f.Path("rotation"), kAngles);
    return o;
}

// Refuses a box of one block that overlaps a box of another block, or an obstacle, by more
// than float rounding (the depth the engine's physics counts as touching). Boxes of one block
// may overlap each other, and so may obstacles.
void CheckOverlaps(const Ctx& c, const LevelData& s) {
    struct Box {
        engine::OrientedBox box;
        double lo[3], hi[3];
        int owner;         // block index, or kBlocks + obstacle index
        std::string name;  // "blocks[1].pieces[0]" or "obstacles[2]"
    };
    std::vector<Box> boxes;
    const int obstacleBase = static_cast<int>(s.blocks.size());
    auto add = [&](const engine::BoxShape& shape, int owner, std::string name) {
        Box b;
        try {
            b.box = engine::OrientedBox::FromShape(shape, "box");
        } catch (const std::exception&) {
            c.Fail(name, "the box is not finite");
        }
        b.box.WorldBounds(b.lo, b.hi);
        b.owner = owner;
        b.name = std::move(name);
        boxes.push_back(std::move(b));
    };
    for (std::size_t i = 0; i < s.blocks.size(); ++i) {
        const BlockData& blk = s.blocks[i];
        const engine::Quaternion q = engine::Quaternion::Euler(blk.rotation);
        for (std::size_t p = 0; p < blk.pieces.size(); ++p) {
            const PieceData& piece = blk.pieces[p];
            add(engine::PlacedBox(blk.position, q, piece.size, piece.offset), static_cast<int>(i),
                Index("blocks", i) + Index(".pieces", p));
        }
    }
    for (std::size_t i = 0; i < s.obstacles.size(); ++i) {
        const ObstacleData& o = s.obstacles[i];
        add(engine::PlacedBox(o.position, engine::Quaternion::Euler(o.rotation), o.size), obstacleBase + static_cast<int>(i),
            Index("obstacles", i));
    }

    // Sweep along x over boxes sorted by their lower x bound; test the pairs whose bounds meet.
    std::vector<std::size_t> order(boxes.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return boxes[a].lo[0] != boxes[b].lo[0] ? boxes[a].lo[0] < boxes[b].lo[0] : a < b; });
    // The reported pair is the one whose later box comes first in the file (then the earlier box).
    std::size_t bestLate = boxes.size(), bestEarly = 0;
    double bestDepth = 0;
    for (std::size_t oi = 0; oi < order.size(); ++oi) {
        const Box& a = boxes[order[oi]];
        for (std::size_t oj = oi + 1; oj < order.size(); ++oj) {
            const Box& b = boxes[order[oj]];
            if (b.lo[0] > a.hi[0]) break;
            if (a.owner == b.owner) continue;
            if (a.owner >= obstacleBase && b.owner >= obstacleBase) continue;
            if (b.lo[1] > a.hi[1] || a.lo[1] > b.hi[1] || b.lo[2] > a.hi[2] || a.lo[2] > b.hi[2]) continue;
            const double depth = engine::OverlapDepth(a.box, b.box);
            if (depth <= engine::ContactTolerance(std::max(a.box.scale, b.box.scale))) continue;
            std::size_t late = std::max(order[oi], order[oj]), early = std::min(order[oi], order[oj]);
            if (late < bestLate || (late == bestLate && early < bestEarly)) {
                bestLate = late, bestEarly = early, bestDepth = depth;
            }
        }
    }
    if (bestLate < boxes.size()) {
        char depth[32];
        std::snprintf(depth, sizeof depth, "%.3g", bestDepth);
        c.Fail(boxes[bestLate].name, "the box overlaps " + boxes[bestEarly].name + " by " + depth +
                                         " units (boxes of different blocks, and blocks and obstacles, may touch but not overlap)");
    }
}

// A level's hint: one line of 1 to kMaxHintCharacters characters, no control characters.
std::string ReadHint(const Ctx& c, const json& j, const std::string& path) {
    if (!j.is_string()) c.Fail(path, "expected a text, found " + Describe(j));
    const std::string& s = j.get_ref<const std::string&>();
    std::size_t characters = 0;
    for (unsigned char ch : s) {
        if (ch < 0x20 || ch == 0x7f) c.Fail(path, "the hint holds a control character (it is one line of text)");
        characters += (ch & 0xC0) != 0x80;  // UTF-8: every byte but a continuation starts a character
    }
    if (characters == 0) c.Fail(path, "the hint is empty (leave the field out for a level without one)");
    if (characters > kMaxHintCharacters)
        c.Fail(path, "the hint has " + std::to_string(characters) + " characters, more than " + std::to_string(kMaxHintCharacters) +
                         " (it must fit one line of a phone's screen)");
    return s;
}

LevelData ReadLevel(const Ctx& c, const json& root, const std::string& name) {
    Fields f(c, root, "", {"totalMoveCount", "levelIncome", "fewest", "hint", "blocks", "obstacles"}, "a level");
    LevelData s;
    s.file = name;
    const std::string budgetRange = "-1 for no budget, or 1 to " + std::to_string(kMaxMoveCount);
    s.totalMoveCount = static_cast<int>(ReadInt(c, f.Required("totalMoveCount"), f.Path("totalMoveCount"), -1, kMaxMoveCount, budgetRange));
    if (s.totalMoveCount == 0) c.Fail(f.Path("totalMoveCount"), "0 is out of range (expected " + budgetRange + ")");
    if (const json* v = f.Optional("levelIncome"))
        s.levelIncome = static_cast<int>(ReadInt(c, *v, f.Path("levelIncome"), -1, kMaxLevelIncome,
                                                 "-1 for one unit per block, or 0 to " + std::to_string(kMaxLevelIncome)));
    if (const json* v = f.Optional("fewest"))
        s.fewest = static_cast<int>(ReadInt(c, *v, f.Path("fewest"), 1, kMaxMoveCount, "1 to " + std::to_string(kMaxMoveCount)));
    if (const json* v = f.Optional("hint")) s.hint = ReadHint(c, *v, f.Path("hint"));
    const json& blocks = ReadList(c, f.Required("blocks"), "blocks", 1, kMaxBlocks);
    int totalPieces = 0;
    for (std::size_t i = 0; i < blocks.size(); ++i) s.blocks.push_back(ReadBlock(c, blocks[i], Index("blocks", i), totalPieces));
    if (const json* v = f.Optional("obstacles")) {
        const json& obstacles = ReadList(c, *v, "obstacles", 0, kMaxObstacles);
        for (std::size_t i = 0; i < obstacles.size(); ++i) s.obstacles.push_back(ReadObstacle(c, obstacles[i], Index("obstacles", i)));
    }
    CheckOverlaps(c, s);
    return s;
}

// ---- scenes --------------------------------------------------------------------------------

// A level file name: a relative path of plain segments that ends in ".json".
std::string ReadLevelName(const Ctx& c, const json& j, const std::string& path) {
    if (!j.is_string()) c.Fail(path, "expected a level file name, found " + Describe(j));
    const std::string& s = j.get_ref<const std::string&>();
    // Fail throws, so a failed check ends the function and later checks can build on earlier ones;
    // s.front() below relies on the empty name being gone.
    auto bad = [&](const std::string& why) { c.Fail(path, "the level file name " + Quote(s) + " " + why); };
    if (s.empty()) c.Fail(path, "the level file name is empty");
    if (s.size() > 255) bad("is longer than 255 characters");
    for (unsigned char ch : s)
        if (ch < 0x20 || ch == 0x7f || ch == '\\') bad("holds a control character or a backslash");
    if (s.front() == '/') bad("is absolute (names are relative to the levels folder)");
    // The length test refuses ".json" alone, which has 5 characters; "a.json" is the shortest form
    // that passes. It also keeps the subtraction from wrapping below zero.
    if (s.size() < 6 || s.compare(s.size() - 5, 5, ".json") != 0) bad("does not end in \".json\"");
    // Walks the parts between slashes: "boss/01.json" gives "boss" and "01.json". "a//b.json" is
    // refused for its empty part and "../a.json" for its "..", so the name cannot climb out of the
    // levels folder by its text. Links are a separate matter, handled in LoadSceneFile.
    std::size_t start = 0;
    while (true) {
        std::size_t slash = s.find('/', start);
        std::string seg = s.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (seg.empty() || seg == "." || seg == "..") bad("has an empty, \".\" or \"..\" folder part");
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return s;
}

std::vector<std::string> ReadLevelNames(const Ctx& c, const json& j, const std::string& path) {
    const json& list = ReadList(c, j, path, 1, kMaxLevelsPerList);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < list.size(); ++i) names.push_back(ReadLevelName(c, list[i], Index(path, i)));
    return names;
}

// The names as the scene lists them, kept apart from SceneData, whose own lists are filled with
// loaded levels later.
struct SceneNames {
    std::vector<std::string> levels, bossLevels;
};

// The loader's names for the checks in the scene's tuning table (KB_SCENE_TUNING in
// app/game_scene.h). ReadTuned picks the reader by the member's type and the check's kind, so a
// row whose check does not fit its member's type does not compile.
constexpr bool required = true, optional = false;
struct WholeRange {
    std::int64_t lo, hi;
    const char* text;  // the range as messages say it
};
WholeRange Whole(std::int64_t lo, std::int64_t hi, const char* text) { return {lo, hi, text}; }
Range Span(float lo, float hi) { return {lo, hi}; }
Range Above(float lo, float hi) { return {lo, hi, true}; }
const Range& Coordinates = kCoordinates;
const Range& Angles = kAngles;
struct Flag {};
constexpr Flag TrueOrFalse{};

void ReadTuned(const Ctx& c, const json& j, const std::string& path, const WholeRange& r, int& out) {
    out = static_cast<int>(ReadInt(c, j, path, r.lo, r.hi, r.text));
}
void ReadTuned(const Ctx& c, const json& j, const std::string& path, const Range& r, float& out) { out = ReadFloat(c, j, path, r); }
void ReadTuned(const Ctx& c, const json& j, const std::string& path, const Range& r, Vector3& out) { out = ReadVector3(c, j, path, r); }
void ReadTuned(const Ctx& c, const json& j, const std::string& path, const Range& r, Vector2& out) { out = ReadVector2(c, j, path, r); }
void ReadTuned(const Ctx& c, const json& j, const std::string& path, Flag, bool& out) { out = ReadBool(c, j, path); }

SceneData ReadSceneValues(const Ctx& c, const json& root, SceneNames& names) {
#define KB_SCENE_KEY(type, member, key, value, need, check) , key
    Fields f(c, root, "", {"levels", "bossLevels" KB_SCENE_TUNING(KB_SCENE_KEY)}, "the scene");
#undef KB_SCENE_KEY
    SceneData s;
    names.levels = ReadLevelNames(c, f.Required("levels"), "levels");
    names.bossLevels = ReadLevelNames(c, f.Required("bossLevels"), "bossLevels");

    // Each tuning value in the table's order; an optional one the file leaves out keeps its default.
#define KB_READ_SCENE_VALUE(type, member, key, value, need, check) \
    if (const json* v = (need) ? &f.Required(key) : f.Optional(key)) ReadTuned(c, *v, f.Path(key), check, s.member);
    KB_SCENE_TUNING(KB_READ_SCENE_VALUE)
#undef KB_READ_SCENE_VALUE

    // Every template needs its own identifier: no name twice, no two names with one hash.
    std::map<std::string, std::string> seen;  // name -> field
    std::map<std::int32_t, std::string> ids;  // identifier -> field
    auto check = [&](const std::vector<std::string>& list, const char* key) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string field = Index(key, i);
            auto [it, fresh] = seen.emplace(list[i], field);
            if (!fresh) c.Fail(field, "the level file " + Quote(list[i]) + " is already listed at " + it->second);
            auto [jt, freshId] = ids.emplace(StableId(list[i]), field);
            if (!freshId)
                c.Fail(field, "the level file name " + Quote(list[i]) + " has the same identifier as the one at " + jt->second +
                                  " (rename one of them)");
        }
    };
    check(names.levels, "levels");
    check(names.bossLevels, "bossLevels");
    return s;
}

// Reads a whole regular file (at most the size limit); on failure returns false and says why.
bool ReadWholeFile(const std::string& path, std::string& text, std::string& problem) {
    if (engine::ReadRegularFile(path, kMaxDataFileBytes, text, problem)) return true;
    // A prefix test on the wording that ReadRegularFile uses for oversized files. If that wording
    // changes, the message loses this addition but the failure is still reported.
    if (problem.rfind("has more than", 0) == 0) problem += ", the limit for a scene or level file";
    return false;
}

// ---- packed levels -------------------------------------------------------------------------

// The browser build ships its levels packed (app/web/pack_assets.py writes them): the same level
// as an array without field names,
//   ["packed", 1, totalMoveCount, levelIncome, fewest, [block...], [obstacle...], hint]
//   block:    [px, py, pz, rx, ry, rz, color, variant, arrows, [ox, oy, oz, sx, sy, sz, ...]]
//   obstacle: [px, py, pz, sx, sy, sz, rx, ry, rz]
// with `null` for a level without a levelIncome or fewest, and the hint, a text, left out for a
// level without one (packs written before levels had hints end at the obstacles). It is unfolded into the field form
// here and then read with every check a level file gets.
constexpr const char* kPackedMark = "packed";
constexpr int kPackedVersion = 1;

json UnpackLevel(const Ctx& c, const json& root) {
    auto fail = [&](const std::string& path, const std::string& what) { c.Fail(path, "a packed level " + what); };
    if ((root.size() != 7 && root.size() != 8) || !root[1].is_number_integer() || root[1].get<std::int64_t>() != kPackedVersion)
        fail("", "must be [\"packed\", 1, budget, income, fewest, blocks, obstacles] with an optional hint after them");
    auto list = [&](const json& j, const std::string& path) -> const json& {
        if (!j.is_array()) fail(path, "needs a list here, found " + Describe(j));
        return j;
    };
    auto vec = [](const json& a, std::size_t at) { return json::array({a[at], a[at + 1], a[at + 2]}); };
    json level{{"totalMoveCount", root[2]}, {"blocks", json::array()}, {"obstacles", json::array()}};
    if (!root[3].is_null()) level["levelIncome"] = root[3];
    if (!root[4].is_null()) level["fewest"] = root[4];
    if (root.size() == 8) level["hint"] = root[7];
    const json& blocks = list(root[5], "blocks");
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const json& b = list(blocks[i], Index("blocks", i));
        if (b.size() != 10) fail(Index("blocks", i), "block needs 10 entries, found " + std::to_string(b.size()));
        const json& flat = list(b[9], Index("blocks", i) + ".pieces");
        if (flat.size() % 6 != 0) fail(Index("blocks", i) + ".pieces", "piece list needs 6 numbers a piece");
        json pieces = json::array();
        for (std::size_t p = 0; p < flat.size(); p += 6) pieces.push_back(json{{"offset", vec(flat, p)}, {"size", vec(flat, p + 3)}});
        level["blocks"].push_back(json{{"position", vec(b, 0)},
                                       {"rotation", vec(b, 3)},
                                       {"pieces", std::move(pieces)},
                                       {"color", b[6]},
                                       {"variant", b[7]},
                                       {"arrows", b[8]}});
    }
    const json& obstacles = list(root[6], "obstacles");
    for (std::size_t i = 0; i < obstacles.size(); ++i) {
        const json& o = list(obstacles[i], Index("obstacles", i));
        if (o.size() != 9) fail(Index("obstacles", i), "obstacle needs 9 entries, found " + std::to_string(o.size()));
        level["obstacles"].push_back(json{{"position", vec(o, 0)}, {"size", vec(o, 3)}, {"rotation", vec(o, 6)}});
    }
    return level;
}

bool IsPackedLevel(const json& root) {
    return root.is_array() && !root.empty() && root[0].is_string() && root[0].get_ref<const std::string&>() == kPackedMark;
}

}  // namespace

// ---- public entry points -------------------------------------------------------------------

LevelData LevelFromJson(const std::string& text, const std::string& path, const std::string& name) {
    const Ctx c{path};
    const json root = ParseText(c, text);
    return ReadLevel(c, IsPackedLevel(root) ? UnpackLevel(c, root) : root, name);
}

SceneData SceneFromJson(const std::string& text, const std::string& path, const LevelFileSource& source) {
    const Ctx c{path};
    SceneNames names;
    // Range, duplicate and identifier checks finish here, so a faulty scene fails before `source`
    // is called.
    SceneData s = ReadSceneValues(c, ParseText(c, text), names);
    auto load = [&](const std::vector<std::string>& list, const char* key, std::vector<LevelData>& out) {
        for (std::size_t i = 0; i < list.size(); ++i) {
            // Starts as the listed name, which `source` may replace with a fuller path; errors
            // inside the level then name that path. The field passed along lets `source` blame the
            // scene's own entry when it cannot deliver the text.
            std::string levelPath = list[i];
            std::string levelText = source(list[i], Index(key, i), levelPath);
            out.push_back(LevelFromJson(levelText, levelPath, list[i]));
        }
    };
    load(names.levels, "levels", s.levels);
    load(names.bossLevels, "bossLevels", s.bossLevels);
    return s;
}

std::string LevelFilePath(const std::string& scenePath, const std::string& name) {
    namespace fs = std::filesystem;
    return (fs::path(scenePath).parent_path() / ".." / "levels" / name).lexically_normal().string();
}

namespace {
// The level files of the scene file at `path`, read from its level folder.
LevelFileSource SceneLevelFiles(const std::string& path) {
    return [path](const std::string& name, const std::string& field, std::string& levelPath) {
        levelPath = LevelFilePath(path, name);
        // A link may not lead out of the level folder.
        std::string folder = LevelFilePath(path, ""), real;
        if (!engine::ResolvesInside(levelPath, folder, real))
            throw DataError(
                path, field,
                "the level file " + levelPath + " is a link to " + real + ", outside " + folder + "; level files must lie in that folder");
        std::string levelText, why;
        if (!ReadWholeFile(levelPath, levelText, why)) throw DataError(path, field, "the level file " + levelPath + " " + why);
        return levelText;
    };
}
}  // namespace

SceneData LoadSceneFile(const std::string& path) {
    std::string text, problem;
    if (!ReadWholeFile(path, text, problem)) throw DataError(path, "", "the scene file " + problem);
    return SceneFromJson(text, path, SceneLevelFiles(path));
}

SceneData LoadSceneListing(const std::string& path) {
    std::string text, problem;
    if (!ReadWholeFile(path, text, problem)) throw DataError(path, "", "the scene file " + problem);
    const Ctx c{path};
    SceneNames names;
    SceneData s = ReadSceneValues(c, ParseText(c, text), names);
    auto list = [](const std::vector<std::string>& from, std::vector<LevelData>& to) {
        for (const std::string& name : from) to.emplace_back().file = name;
    };
    list(names.levels, s.levels);
    list(names.bossLevels, s.bossLevels);
    s.readLevel = [path, names, source = SceneLevelFiles(path)](bool boss, std::size_t index) {
        const std::string& name = (boss ? names.bossLevels : names.levels).at(index);
        std::string levelPath = name;
        const std::string levelText = source(name, Index(boss ? "bossLevels" : "levels", index), levelPath);
        return LevelFromJson(levelText, levelPath, name);
    };
    return s;
}

SceneData LoadSceneTuning(const std::string& path) {
    std::string text, problem;
    if (!ReadWholeFile(path, text, problem)) throw DataError(path, "", "the scene file " + problem);
    // Each listed name is read as one stand-in block, so the lists are checked as names only.
    const LevelFileSource standIn = [](const std::string&, const std::string&, std::string&) {
        return std::string(R"({"totalMoveCount": -1, "blocks": [{"position": [0, 0, 0], "rotation": [0, 0, 0],
            "pieces": [{"offset": [0, 0, 0], "size": [1, 1, 1]}], "color": "#000000"}]})");
    };
    SceneData scene = SceneFromJson(text, path, standIn);
    scene.levels.clear();
    scene.bossLevels.clear();
    return scene;
}

LevelData LoadLevelFile(const std::string& path, const std::string& name) {
    std::string text, problem;
    if (!ReadWholeFile(path, text, problem)) throw DataError(path, "", "the level file " + problem);
    // Without a name the last path part is used, so levels/a.json is stored as a.json.
    return LevelFromJson(text, path, name.empty() ? std::filesystem::path(path).filename().string() : name);
}

// ---- writing levels ------------------------------------------------------------------------

namespace {

// Widening a float to double is exact, so Emit can narrow it again later and get the same float.
json Vec(Vector3 v) { return json::array({double(v.x), double(v.y), double(v.z)}); }

// A colour as "#RRGGBB"; refuses what that text cannot hold.
std::string ColorText(const engine::Color& col, const std::string& file, const std::string& path) {
    const float ch[3] = {col.r, col.g, col.b};
    const char* names[3] = {"red", "green", "blue"};
    std::string out = "#";
    for (int i = 0; i < 3; ++i) {
        // Written as a negated "inside" test so that NaN, which fails both comparisons, is refused
        // as well.
        if (!(ch[i] >= 0.0f && ch[i] <= 1.0f))
            throw DataError(file, path, std::string("the ") + names[i] + " channel is " + NumF(ch[i]) + ", outside 0 to 1");
        char buf[4];
        // Rounds to the nearest step of 1/255: 0.5 gives 127.5, which becomes 128 and "80", and
        // reads back as about 0.502. A colour that came from such a text returns to the same
        // digits.
        std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(std::lround(ch[i] * 255.0f)));
        out += buf;
    }
    // ReadColor sets alpha to 1, so another value would be lost without notice if it were written.
    if (col.a != 1.0f) throw DataError(file, path, "the alpha is " + NumF(col.a) + "; level files hold opaque colours only");
    return out;
}

// Compact JSON with floats written as the shortest text of their float value.
void Emit(const json& j, std::string& out) {
    switch (j.type()) {
        case json::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (!first) out += ", ";
                first = false;
                out += json(it.key()).dump() + ": ";
                Emit(it.value(), out);
            }
            out += '}';
            break;
        }
        case json::value_t::array: {
            out += '[';
            for (std::size_t i = 0; i < j.size(); ++i) {
                if (i) out += ", ";
                Emit(j[i], out);
            }
            out += ']';
            break;
        }
        case json::value_t::number_float: {
            // Minus zero is written as zero: "-0" would read back as the integer 0 and write
            // differently the second time.
            const float v = static_cast<float>(j.get<double>());
            out += NumF(v == 0.0f ? 0.0f : v);
            break;
        }
        default: out += j.dump(); break;
    }
}

}  // namespace

std::string LevelToJson(const LevelData& setup) {
    // nlohmann's objects keep keys sorted; the text below writes them in the documented order.
    json blocks = json::array();
    for (std::size_t i = 0; i < setup.blocks.size(); ++i) {
        const BlockData& b = setup.blocks[i];
        json pieces = json::array();
        // An empty piece list means one unit cube in memory; the file says so explicitly.
        for (const PieceData& p : PiecesOf(b)) pieces.push_back(json{{"offset", Vec(p.offset)}, {"size", Vec(p.size)}});
        blocks.push_back(json{{"position", Vec(b.position)},
                              {"rotation", Vec(b.rotation)},
                              {"pieces", pieces},
                              {"color", ColorText(b.color, setup.file, Index("blocks", i) + ".color")},
                              {"variant", b.variant},
                              {"arrows", b.arrows}});
    }
    json obstacles = json::array();
    for (const ObstacleData& o : setup.obstacles)
        obstacles.push_back(json{{"position", Vec(o.position)}, {"size", Vec(o.size)}, {"rotation", Vec(o.rotation)}});
    json level{{"totalMoveCount", setup.totalMoveCount}, {"levelIncome", setup.levelIncome}, {"blocks", blocks}, {"obstacles", obstacles}};
    if (setup.fewest != -1) level["fewest"] = setup.fewest;
    if (!setup.hint.empty()) level["hint"] = setup.hint;

    // The same checks as a file gets: whatever is written here loads again.
    const Ctx c{setup.file};
    ReadLevel(c, level, setup.file);

    auto line = [](const json& obj, std::initializer_list<const char*> keys) {
        std::string out = "{";
        bool first = true;
        for (const char* k : keys) {
            if (!first) out += ", ";
            first = false;
            out += std::string("\"") + k + "\": ";
            Emit(obj.at(k), out);
        }
        return out + "}";
    };
    std::string out = "{\n";
    out += "  \"totalMoveCount\": " + std::to_string(setup.totalMoveCount) + ",\n";
    out += "  \"levelIncome\": " + std::to_string(setup.levelIncome) + ",\n";
    if (setup.fewest != -1) out += "  \"fewest\": " + std::to_string(setup.fewest) + ",\n";
    if (!setup.hint.empty()) {
        out += "  \"hint\": ";
        Emit(level.at("hint"), out);
        out += ",\n";
    }
    out += "  \"blocks\": [\n";
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        out += "    " + line(blocks[i], {"position", "rotation", "pieces", "color", "variant", "arrows"});
        out += i + 1 < blocks.size() ? ",\n" : "\n";
    }
    out += "  ],\n";
    if (obstacles.empty()) {
        out += "  \"obstacles\": []\n";
    } else {
        out += "  \"obstacles\": [\n";
        for (std::size_t i = 0; i < obstacles.size(); ++i) {
            out += "    " + line(obstacles[i], {"position", "size", "rotation"});
            out += i + 1 < obstacles.size() ? ",\n" : "\n";
        }
        out += "  ]\n";
    }
    out += "}\n";
    return out;
}

namespace {

// Where the colour values of a level file's blocks stand in its text: one [begin, end) span per
// block, in order (every block has one: the field is required), each a JSON text with its
// quotes. The text must be valid JSON (it has been
// read as a level file), so the scan need not check the syntax.
class ColourSpans {
public:
    explicit ColourSpans(const std::string& text) : t_(text) {
        Members([&](const std::string& key) {
            if (key != "blocks") return Skip();
            Elements([&] {
                Members([&](const std::string& field) {
                    if (field != "color") return Skip();
                    Space();
                    const std::size_t begin = i_;
                    Skip();
                    spans_.emplace_back(begin, i_);
                });
            });
        });
    }
    const std::vector<std::pair<std::size_t, std::size_t>>& spans() const { return spans_; }

private:
    void Space() {
        while (i_ < t_.size() && std::strchr(" \t\r\n", t_[i_]) && t_[i_] != '\0') ++i_;
    }
    // From the opening quote of a string to just past its closing one.
    void String() {
        for (++i_; t_[i_] != '"'; ++i_)
            if (t_[i_] == '\\') ++i_;
        ++i_;
    }
    void Skip() {
        Space();
        if (t_[i_] == '"') return String();
        if (t_[i_] == '{' || t_[i_] == '[') {
            int depth = 0;
            do {
                if (t_[i_] == '"') {
                    String();
                    continue;
                }
                if (t_[i_] == '{' || t_[i_] == '[') ++depth;
                else if (t_[i_] == '}' || t_[i_] == ']') --depth;
                ++i_;
            } while (depth > 0);
            return;
        }
        while (i_ < t_.size() && !std::strchr(",]} \t\r\n", t_[i_])) ++i_;  // a number or a literal
    }
    // The members of the object that starts here: `member(key)` reads each value.
    template <class F>
    void Members(F member) {
        Space();
        ++i_;  // {
        Space();
        if (t_[i_] == '}') {
            ++i_;
            return;
        }
        for (;;) {
            Space();
            const std::size_t begin = i_;
            String();
            const std::string key = json::parse(t_.substr(begin, i_ - begin)).get<std::string>();
            Space();
            ++i_;  // :
            member(key);
            Space();
            if (t_[i_++] == '}') return;  // else a comma
        }
    }
    // The elements of the array that starts here: `element()` reads each.
    template <class F>
    void Elements(F element) {
        Space();
        ++i_;  // [
        Space();
        if (t_[i_] == ']') {
            ++i_;
            return;
        }
        for (;;) {
            element();
            Space();
            if (t_[i_++] == ']') return;  // else a comma
        }
    }

    const std::string& t_;
    std::size_t i_ = 0;
    std::vector<std::pair<std::size_t, std::size_t>> spans_;
};

}  // namespace

std::string LevelTextWithColours(const std::string& text, const std::string& path, const LevelData& setup) {
    const LevelData read = LevelFromJson(text, path, setup.file);
    LevelData recoloured = read;
    if (recoloured.blocks.size() == setup.blocks.size())
        for (std::size_t i = 0; i < setup.blocks.size(); ++i) recoloured.blocks[i].color = setup.blocks[i].color;
    // LevelToJson writes every field, so equal texts are equal levels.
    if (recoloured.blocks.size() != setup.blocks.size() || LevelToJson(recoloured) != LevelToJson(setup))
        throw DataError(path, "", "the file holds another level than the one to recolour");
    const ColourSpans scan(text);
    const auto& spans = scan.spans();
    if (spans.size() != setup.blocks.size()) throw DataError(path, "", "the blocks' colours could not be found in the file's text");
    std::string out = text;
    for (std::size_t i = spans.size(); i-- > 0;) {
        const std::string value = "\"" + ColorText(setup.blocks[i].color, path, Index("blocks", i) + ".color") + "\"";
        out.replace(spans[i].first, spans[i].second - spans[i].first, value);
    }
    // The new text must read as the recoloured level, byte for byte of what it writes.
    if (LevelToJson(LevelFromJson(out, path, setup.file)) != LevelToJson(setup))
        throw DataError(path, "", "the colours could not be set in the file's text");
    return out;
}

}  // namespace app
