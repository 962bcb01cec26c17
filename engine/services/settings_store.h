// engine/services/settings_store.h — the key-value settings store.
//
// Text keys map to integers or texts. Reads take a default for an absent key (or a key that
// holds the other kind of value). MemorySettingsStore keeps everything in memory (tests);
// FileSettingsStore keeps one JSON object in `<data dir>/settings.json` (integers as numbers,
// texts as strings) and replaces the file atomically on every write (temporary file, flush,
// rename), so a crash never loses or corrupts it. The file is read only when it is a regular
// file of at most kMaxSettingsFileBytes. A damaged file is reported once on the console and
// read as empty; it is moved aside at once under a name of its own (settings.json.damaged, then
// settings.json.damaged.2, ...), so no earlier copy is ever overwritten; when it cannot be
// moved, a write raises std::runtime_error and writes nothing. A folder or device in the
// file's place is reported and never replaced (every write raises). A failed write raises
// std::runtime_error and leaves the old file. Stored numbers may be limited to a range per key.
// Temporary names are unique to the process; the
// first write removes those left by ended processes.
// Reached through the `SettingsStore` facade functions.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/services/files.h"  // WriteFileAtomically, DataFolder

namespace engine {

class SettingsStore {
public:
    using Value = std::variant<std::int32_t, std::string>;
    virtual ~SettingsStore() = default;

    int GetInt(const std::string& key, int defaultValue = 0) const;
    std::string GetString(const std::string& key, const std::string& defaultValue = "") const;
    bool HasKey(const std::string& key) const { return values_.count(key) != 0; }
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    // Sets several integers in one write: the stored file holds all of them or none.
    void SetInts(const std::vector<std::pair<std::string, int>>& values);
    void DeleteKey(const std::string& key);
    void DeleteAll();
    const std::map<std::string, Value>& values() const { return values_; }

    // Called after every write with the key and its new value (nullopt: deleted; "" key: all).
    void SetListener(std::function<void(const std::string&, const std::optional<Value>&)> l) { listener_ = std::move(l); }

protected:
    virtual void Persist() {}
    std::map<std::string, Value> values_;

private:
    void Changed(const std::string& key, const std::optional<Value>& v);
    std::function<void(const std::string&, const std::optional<Value>&)> listener_;
};

class MemorySettingsStore : public SettingsStore {};

// The smallest and largest number each listed key may hold in a stored file; a number outside
// its key's range makes the file damaged. Keys not listed take any 32-bit number.
using SettingsRanges = std::map<std::string, std::pair<std::int32_t, std::int32_t>>;

class FileSettingsStore : public SettingsStore {
public:
    // Reads `<dir>/settings.json` if it exists. A damaged file (one with a number outside its
    // key's range among them) is reported on the console (once) and read as empty. Creates
    // `dir` on the first write if needed, unless `folder` is given: then every write first
    // checks that the locked data folder is still the one at `dir`.
    explicit FileSettingsStore(std::string dir, const SettingsRanges& ranges = {}, const DataFolder* folder = nullptr);
    const std::string& path() const { return path_; }
    // The problem found when the file was read, or empty.
    const std::string& loadError() const { return loadError_; }
    // The name the damaged file is kept under (moved there by the first write), or empty.
    const std::string& damagedCopy() const { return damagedCopy_; }
    // True when the path holds something other than a file (a folder, say): nothing is saved.
    bool refused() const { return refused_; }

protected:
    void Persist() override;

private:
    void KeepDamagedCopy();
    const DataFolder* folder_;
    std::string dir_, path_, loadError_, damagedCopy_, damagedError_;
    bool keepDamaged_ = false, refused_ = false, cleaned_ = false;
};

// The largest settings file read (a larger one is reported as damaged).
constexpr std::size_t kMaxSettingsFileBytes = 1 << 20;

// Parses a settings file's text; throws std::runtime_error naming the problem.
std::map<std::string, SettingsStore::Value> ParseSettingsJson(const std::string& text);
// Throws std::runtime_error naming the first number of `values` outside its key's range.
void CheckSettingsRanges(const std::map<std::string, SettingsStore::Value>& values, const SettingsRanges& ranges);
std::string SettingsToJson(const std::map<std::string, SettingsStore::Value>& values);

// Facade over the current engine's store.
namespace Settings {
int GetInt(const std::string& key, int defaultValue = 0);
std::string GetString(const std::string& key, const std::string& defaultValue = "");
bool HasKey(const std::string& key);
void SetInt(const std::string& key, int value);
void SetString(const std::string& key, const std::string& value);
void SetInts(const std::vector<std::pair<std::string, int>>& values);
void DeleteKey(const std::string& key);
void DeleteAll();
}  // namespace Settings

}  // namespace engine
