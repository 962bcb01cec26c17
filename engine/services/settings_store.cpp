/*
 * Keeps settings as 32-bit integers or texts in a map and saves the whole map as one JSON object
 * after a change. A setter updates the map, calls Persist, then tells the listener.
 * FileSettingsStore loads and checks the file once at construction, and that outcome decides what
 * Persist may do later: write, first move a damaged file aside, or refuse. The Settings functions
 * pass calls on to the current engine's store.
 */
#include "engine/services/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"
#include "engine/services/files.h"

namespace engine {

// A key that holds a text gives the default, just as a missing key does; "5" is not converted to
// 5.
int SettingsStore::GetInt(const std::string& key, int def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<std::int32_t>(&it->second)) return *v;
    return def;
}

std::string SettingsStore::GetString(const std::string& key, const std::string& def) const {
    auto it = values_.find(key);
    if (it == values_.end()) return def;
    if (auto* v = std::get_if<std::string>(&it->second)) return *v;
    return def;
}

// The listener runs after the save, so it can rely on the value being persisted. If Persist
// throws, the listener is not called, but the map already holds the new value.
void SettingsStore::SetInt(const std::string& key, int value) {
    values_[key] = static_cast<std::int32_t>(value);
    Persist();
    Changed(key, Value(static_cast<std::int32_t>(value)));
}

void SettingsStore::SetString(const std::string& key, const std::string& value) {
    values_[key] = value;
    Persist();
    Changed(key, Value(value));
}

// Saves once for the whole group, so the file gets the values together, and the listener hears of
// the first key only when the rest are set too. A key listed twice keeps its last value but is
// announced twice.
void SettingsStore::SetInts(const std::vector<std::pair<std::string, int>>& values) {
    for (const auto& [key, value] : values) values_[key] = static_cast<std::int32_t>(value);
    Persist();
    for (const auto& [key, value] : values) Changed(key, Value(static_cast<std::int32_t>(value)));
}

// Deleting a missing key neither saves nor notifies.
void SettingsStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;
    Persist();
    Changed(key, std::nullopt);
}

// Saves even when the map was already empty, and sends one notice without a value instead of one
// for each key.
void SettingsStore::DeleteAll() {
    values_.clear();
    Persist();
    Changed("", std::nullopt);
}

void SettingsStore::Changed(const std::string& key, const std::optional<Value>& v) {
    if (listener_) listener_(key, v);
}

// One bad entry rejects the whole text, so a caller gets a complete map or an exception.
// Fractions, booleans, null and nested values are refused.
std::map<std::string, SettingsStore::Value> ParseSettingsJson(const std::string& text) {
    nlohmann::json j;
    try {
        j = nlohmann::json::parse(text);
    } catch (const nlohmann::json::exception& e) {
        throw std::runtime_error(std::string("not valid JSON (") + e.what() + ")");
    }
    if (!j.is_object()) throw std::runtime_error("the top level is not a JSON object");
    std::map<std::string, SettingsStore::Value> out;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const auto& v = it.value();
        if (v.is_number_integer()) {
            // Unsigned numbers above the signed 64-bit range would wrap when read as signed.
            bool tooLarge = v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(INT32_MAX);
            // Zero is only a placeholder that avoids the signed read; the test below throws on
            // tooLarge first. Read as signed, 18446744073709551615 would become -1 and pass the
            // range check.
            auto n = tooLarge ? std::int64_t{0} : v.get<std::int64_t>();
            if (tooLarge || n < INT32_MIN || n > INT32_MAX)
                throw std::runtime_error("key \"" + it.key() + "\" holds an integer outside the 32-bit range");
            out[it.key()] = static_cast<std::int32_t>(n);
        } else if (v.is_string()) {
            out[it.key()] = v.get<std::string>();
        } else {
            throw std::runtime_error("key \"" + it.key() + "\" holds neither an integer nor a text");
        }
    }
    return out;
}

// Walks the ranges, not the values, so keys without a range, ranged keys that are missing and
// texts pass. Both bounds are allowed: with 0 to 100, 100 passes and 101 throws.
void CheckSettingsRanges(const std::map<std::string, SettingsStore::Value>& values, const SettingsRanges& ranges) {
    for (const auto& [key, range] : ranges) {
        auto it = values.find(key);
        if (it == values.end()) continue;
        const auto* n = std::get_if<std::int32_t>(&it->second);
        if (n && (*n < range.first || *n > range.second))
            throw std::runtime_error("key \"" + key + "\" holds " + std::to_string(*n) + ", outside " + std::to_string(range.first) +
                                     " to " + std::to_string(range.second));
    }
}

std::string SettingsToJson(const std::map<std::string, SettingsStore::Value>& values) {
    // Starting from an explicit object makes an empty map "{}"; a default json value would be
    // written as "null", which ParseSettingsJson refuses.
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values) {
        if (auto* i = std::get_if<std::int32_t>(&v)) j[k] = *i;
        else j[k] = std::get<std::string>(v);
    }
    return j.dump();
}

namespace {
// The first name of the form settings.json.damaged, settings.json.damaged.2, ... not yet taken.
std::string FreeDamagedName(const std::string& path) {
    std::error_code ec;
    std::string name = path + ".damaged";
    // symlink_status looks at the name itself, so even a link that leads nowhere counts as taken.
    // With .damaged and .damaged.2 present, the loop returns .damaged.3.
    for (int n = 2; std::filesystem::exists(std::filesystem::symlink_status(name, ec)); ++n) name = path + ".damaged." + std::to_string(n);
    return name;
}
}  // namespace

// Does not throw on a bad file: the store starts empty, with the reason in loadError_.
FileSettingsStore::FileSettingsStore(std::string dir, const SettingsRanges& ranges, const DataFolder* folder)
    : folder_(folder), dir_(std::move(dir)) {
    path_ = (std::filesystem::path(dir_) / "settings.json").string();
    std::string text, problem;
    if (!ReadRegularFile(path_, kMaxSettingsFileBytes, text, problem)) {
        // Relies on the exact wording of ReadRegularFile. If that text changed there, a first run
        // without a file would be treated as a damaged one.
        if (problem == "does not exist") return;
        loadError_ = problem;
        // A folder or a device in the file's place is not replaced: the game must not save.
        struct stat st {};
        // A regular file that is unreadable or over the cap is not refused; it is marked to be
        // moved aside like one with bad contents.
        refused_ = ::stat(path_.c_str(), &st) != 0 || !S_ISREG(st.st_mode);
        keepDamaged_ = !refused_;
    } else {
        try {
            values_ = ParseSettingsJson(text);
            CheckSettingsRanges(values_, ranges);
            return;
        } catch (const std::exception& e) {
            loadError_ = e.what();
            keepDamaged_ = true;
            // The range check runs after the assignment, so values_ may be full of parsed but
            // rejected settings here.
            values_.clear();
        }
    }
    // Reading changes nothing on disk: the damaged file is moved aside by the first write, under
    // the name said here.
    if (keepDamaged_) damagedCopy_ = FreeDamagedName(path_);
    if (Engine::HasCurrent())
        Debug::LogWarning(refused_ ? "Settings file " + path_ + " " + loadError_ + "; progress cannot be saved."
                                   : "Settings file " + path_ + " is damaged (" + loadError_ + "); starting with defaults; it is kept as " +
                                         damagedCopy_ + ".");
}

// Reports failure by leaving keepDamaged_ set, with the reason in damagedError_; Persist turns
// that into an exception. The name is looked up again because the one chosen at load may have been
// taken since.
void FileSettingsStore::KeepDamagedCopy() {
    // Every damaged copy keeps a name of its own: an earlier one may hold the player's progress.
    std::string name = FreeDamagedName(path_);
    if (PlacementCalls().rename(path_.c_str(), name.c_str()) != 0) {
        const int error = errno;
        std::error_code ec;
        // If the settings file itself has disappeared, there is nothing left to protect and saving
        // may go on. Any other failure keeps the block.
        if (error != ENOENT || std::filesystem::exists(std::filesystem::symlink_status(path_, ec))) {
            damagedError_ =
                "cannot keep the damaged settings file " + path_ + " as " + name + " (" + std::strerror(error) + "); not overwriting it";
            return;
        }
    }
    damagedCopy_ = name;
    keepDamaged_ = false;
}

// The order matters: refusal and the folder check come before anything on disk is touched, and the
// damaged file is moved before the new one is renamed over its path.
void FileSettingsStore::Persist() {
    if (refused_) throw std::runtime_error("cannot save settings: " + path_ + " " + loadError_);
    std::error_code ec;
    // A data folder deleted or replaced while the game runs is not made again: its lock stayed
    // on the old one, so another game may now be writing at the same path.
    if (folder_) folder_->CheckStillInPlace();
    else std::filesystem::create_directories(dir_, ec);
    // Done once per store, at its first save, so that loading alone deletes nothing.
    if (!cleaned_) {
        RemoveStaleTemporaryFiles(path_);
        std::filesystem::remove(path_ + ".tmp", ec);  // the fixed name earlier versions wrote through
        cleaned_ = true;
    }
    if (keepDamaged_) {
        // When the damaged file cannot be kept, nothing is written (the next write tries again).
        KeepDamagedCopy();
        if (keepDamaged_) throw std::runtime_error(damagedError_);
    }
    WriteFileAtomically(path_, SettingsToJson(values_));
}

namespace Settings {
// Looks up the engine on each call and keeps no reference, so the functions follow a change of the
// current engine.
static SettingsStore& S() { return Engine::Current().settings(); }
int GetInt(const std::string& k, int d) { return S().GetInt(k, d); }
std::string GetString(const std::string& k, const std::string& d) { return S().GetString(k, d); }
bool HasKey(const std::string& k) { return S().HasKey(k); }
void SetInt(const std::string& k, int v) { S().SetInt(k, v); }
void SetString(const std::string& k, const std::string& v) { S().SetString(k, v); }
void SetInts(const std::vector<std::pair<std::string, int>>& v) { S().SetInts(v); }
void DeleteKey(const std::string& k) { S().DeleteKey(k); }
void DeleteAll() { S().DeleteAll(); }
}  // namespace Settings

}  // namespace engine
