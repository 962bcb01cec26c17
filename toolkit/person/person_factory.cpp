// toolkit/person/person_factory.cpp — the person factory's lists, initialisations and draws.
#include "toolkit/person/person_factory.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string_view>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/resources.h"

namespace toolkit {

namespace {

// Each query reads its names and flags from here, so switching engines switches all of them
// together. A Logged flag mutes the empty-list error of its gender until the next initialisation.
struct FactoryState {
    std::vector<std::string> maleNames;
    std::vector<std::string> femaleNames;
    bool initialized = false;
    bool maleEmptyLogged = false;
    bool femaleEmptyLogged = false;
};

// The current engine's factory state (each engine starts uninitialised); without an engine,
// one state for the thread.
FactoryState& State() {
    if (engine::Engine::HasCurrent()) return engine::Engine::Current().Local<FactoryState>();
    thread_local FactoryState state;
    return state;
}

// Both initialisers run this first, so a second call replaces the names instead of adding to them.
// The lists are cleared in place because MaleNames and FemaleNames give out references to them.
void StartInitialization() {
    FactoryState& s = State();
    s.initialized = false;
    s.maleNames.clear();
    s.femaleNames.clear();
    s.maleEmptyLogged = false;
    s.femaleEmptyLogged = false;
}

// Appends code point `c` to `out` as UTF-8.
void AppendUtf8(std::string& out, char32_t c) {
    // The high bits go into the lead byte and six bits into each byte after it: U+00E9 becomes C3
    // A9, and U+20AC becomes E2 82 AC.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// UTF-16 text (after its byte-order mark) as UTF-8; an unpaired surrogate or an odd last byte
// becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    auto unit = [&](std::size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (char32_t(a) << 8 | b) : (char32_t(b) << 8 | a);
    };
    std::string out;
    out.reserve(bytes.size());
    std::size_t i = 0;
    for (; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
            // The pair D83D DE00 gives 10000 + F400 + 200 = 1F600 (hex). The extra step below
            // skips the second unit, which would otherwise be read again as an unpaired surrogate.
            c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
            i += 2;
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        AppendUtf8(out, c);
    }
    if (i < bytes.size()) AppendUtf8(out, 0xFFFD);
    return out;
}

// The lines of a text file: line ends \n, \r\n and \r are removed, a final line end adds no
// entry. The encoding follows a leading byte-order mark: UTF-8 (dropped), UTF-16 little- or
// big-endian (converted to UTF-8); without one the bytes are taken as UTF-8. Nothing when the
// file cannot be read.
std::optional<std::vector<std::string>> ReadAllLines(const std::string& path) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream buffer;
    buffer << in.rdbuf();
    // Only the input stream is tested: copying an empty file sets the fail bit on `buffer`, yet
    // such a file counts as read and gives no lines.
    if (in.bad()) return std::nullopt;
    std::string text = std::move(buffer).str();
    if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
    else if (text.compare(0, 2, "\xFF\xFE") == 0) text = Utf16ToUtf8(std::string_view(text).substr(2), false);
    else if (text.compare(0, 2, "\xFE\xFF") == 0) text = Utf16ToUtf8(std::string_view(text).substr(2), true);
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        // Steps over the \n of a \r\n pair so that it ends one line, not two. Blank lines stay as
        // empty entries: "a\r\n\r\nb" gives "a", "" and "b".
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// Every piece of the text between line feeds, carriage returns kept, the last piece too.
void AppendPieces(std::vector<std::string>& list, const std::string& text) {
    // Unlike ReadAllLines, this adds an entry after a final line feed: "Ann\nBob\n" gives "Ann",
    // "Bob" and "". Empty text gives one empty entry, so the list is then not empty.
    std::size_t start = 0;
    for (;;) {
        const std::size_t lf = text.find('\n', start);
        if (lf == std::string::npos) {
            list.push_back(text.substr(start));
            return;
        }
        list.push_back(text.substr(start, lf - start));
        start = lf + 1;
    }
}

void MaleMissing(const std::string& path) { engine::Debug::LogError(path + " is Empty. Male name Initialization Failed."); }
void FemaleMissing(const std::string& path) { engine::Debug::LogError(path + " is Empty. Female name Initialization Failed."); }

}  // namespace

std::string ToString(Gender gender) {
    switch (gender) {
        case Gender::Male: return "Male";
        case Gender::Female: return "Female";
    }
    // Reached by a value cast from an integer outside the enum: 7 gives "7".
    return std::to_string(static_cast<std::int32_t>(gender));
}

// The call is qualified because the member ToString hides the free function inside the class.
std::string Person::ToString() const { return "Name: " + name_ + ", Gender: " + toolkit::ToString(gender_); }

// Callers get the live list, so names they add or remove count in the next draw.
std::vector<std::string>& PersonFactory::MaleNames() { return State().maleNames; }
std::vector<std::string>& PersonFactory::FemaleNames() { return State().femaleNames; }
bool PersonFactory::isInitialized() { return State().initialized; }

void PersonFactory::Initialize(const std::string& femaleNamePath, const std::string& maleNamePath) {
    StartInitialization();
    FactoryState& s = State();
    if (auto lines = ReadAllLines(maleNamePath)) s.maleNames.insert(s.maleNames.end(), lines->begin(), lines->end());
    else MaleMissing(maleNamePath);
    if (auto lines = ReadAllLines(femaleNamePath)) s.femaleNames.insert(s.femaleNames.end(), lines->begin(), lines->end());
    else FemaleMissing(femaleNamePath);
    // Set even when a file was missing; queries then run, and NameOf deals with the empty list.
    s.initialized = true;
}

void PersonFactory::InitializeWithResources(const std::string& femaleNamePath, const std::string& maleNamePath) {
    StartInitialization();
    FactoryState& s = State();
    // LoadText refuses names that leave the resources folder: they count as missing.
    const std::optional<std::string> female = engine::Resources::LoadText(femaleNamePath);
    const std::optional<std::string> male = engine::Resources::LoadText(maleNamePath);
    if (male) AppendPieces(s.maleNames, *male);
    else MaleMissing(maleNamePath);
    if (female) AppendPieces(s.femaleNames, *female);
    else FemaleMissing(femaleNamePath);
    s.initialized = true;
}

bool PersonFactory::CheckInitialized() {
    if (State().initialized) return true;
    engine::Debug::Log("Not initialized. Initialization required.");
    return false;
}

Gender PersonFactory::GetRandomGender(int min, int max) {
    // With 0 and 10 the draw is 0 to 9, five even and five odd, so both genders are equally
    // likely. With -4 and 3 it is 0, 1 or 2, so Male comes up two times in three.
    if (min < 0) min = 0;
    if (max < 0) max = 0;
    // The engine's Range gives `min` for an empty range.
    return engine::Random::Range(min, max) % 2 == 0 ? Gender::Male : Gender::Female;
}

std::string PersonFactory::NameOf(Gender gender) {
    FactoryState& s = State();
    const bool male = gender == Gender::Male;
    const std::vector<std::string>& list = male ? s.maleNames : s.femaleNames;
    if (list.empty()) {
        bool& logged = male ? s.maleEmptyLogged : s.femaleEmptyLogged;
        if (!logged) {
            engine::Debug::LogError(std::string(male ? "Male" : "Female") + " name list is empty. Initialization required.");
            logged = true;
        }
        return {};
    }
    // The upper bound is not drawn: three names give indexes 0 to 2. An empty list must have
    // returned before this, since it has no index 0.
    return list[static_cast<std::size_t>(engine::Random::Range(0, static_cast<int>(list.size())))];
}

std::optional<Person> PersonFactory::GetRandomPerson(int min, int max) {
    if (!CheckInitialized()) return std::nullopt;
    // The gender is drawn before the name, so a call takes two numbers from the shared source, or
    // one if the list is empty. In that case the caller still gets a Person, with an empty name.
    const Gender gender = GetRandomGender(min, max);
    return Person(NameOf(gender), gender);
}

std::optional<std::string> PersonFactory::GetRandomName(int min, int max) {
    if (!CheckInitialized()) return std::nullopt;
    return NameOf(GetRandomGender(min, max));
}

std::optional<Person> PersonFactory::GetPersonByGender(Gender gender) {
    if (!CheckInitialized()) return std::nullopt;
    // The value is stored as given, so a gender outside the enum gets a female name but keeps its
    // own number.
    return Person(NameOf(gender), gender);
}

std::optional<std::string> PersonFactory::GetNameByGender(Gender gender) {
    if (!CheckInitialized()) return std::nullopt;
    return NameOf(gender);
}

// Clearing without refilling leaves the flag false, which is the first state.
void PersonFactory::ResetForTests() { StartInitialization(); }

}  // namespace toolkit
