#include "engine/services/settings_store.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>
#include <fcntl.h>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace engine {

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

void SettingsStore::SetInts(const std::vector<std::pair<std::string, int>>& values) {
    for (const auto& [key, value] : values) values_[key] = static_cast<std::int32_t>(value);
    Persist();
    for (const auto& [key, value] : values) Changed(key, Value(static_cast<std::int32_t>(value)));
}

void SettingsStore::DeleteKey(const std::string& key) {
    if (values_.erase(key) == 0) return;
    Persist();
    Changed(key, std::nullopt);
}

void SettingsStore::DeleteAll() {
    values_.clear();
    Persist();
    Changed("", std::nullopt);
}

void SettingsStore::Changed(const std::string& key, const std::optional<Value>& v) {
    if (listener_) listener_(key, v);
}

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

std::string SettingsToJson(const std::map<std::string, SettingsStore::Value>& values) {
    nlohmann::json j = nlohmann::json::object();
    for (const auto& [k, v] : values) {
        if (auto* i = std::get_if<std::int32_t>(&v)) j[k] = *i;
        else j[k] = std::get<std::string>(v);
    }
    return j.dump();
}

void WriteFileAtomically(const std::string& path, const std::string& text) {
    std::filesystem::path p(path);
    std::filesystem::path tmp = p;
    tmp += ".tmp";
    std::error_code ignored;
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error("cannot write " + tmp.string());
    const char* data = text.data();
    std::size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            ::close(fd);
            std::filesystem::remove(tmp, ignored);
            throw std::runtime_error("cannot write " + tmp.string() + " (disk full?)");
        }
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) {
        ::close(fd);
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error("cannot flush " + tmp.string());
    }
    if (::close(fd) != 0) {
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error("cannot flush " + tmp.string());
    }
    std::error_code ec;
    std::filesystem::rename(tmp, p, ec);
    if (ec) {
        std::filesystem::remove(tmp, ignored);
        throw std::runtime_error("cannot replace " + p.string() + ": " + ec.message());
    }
    // Make the rename itself durable: flush the folder entry too (best effort).
    std::filesystem::path folder = p.has_parent_path() ? p.parent_path() : std::filesystem::path(".");
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)::fsync(dirFd);
        ::close(dirFd);
    }
}

FileSettingsStore::FileSettingsStore(std::string dir) : dir_(std::move(dir)) {
    path_ = (std::filesystem::path(dir_) / "settings.json").string();
    std::error_code ec;
    if (!std::filesystem::exists(path_, ec)) return;
    std::ifstream in(path_, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    try {
        values_ = ParseSettingsJson(ss.str());
    } catch (const std::exception& e) {
        loadError_ = e.what();
        keepDamaged_ = true;
        values_.clear();
        if (Engine::HasCurrent())
            Debug::LogWarning("Settings file " + path_ + " is damaged (" + loadError_ + "); starting with defaults.");
    }
}

void FileSettingsStore::Persist() {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    if (keepDamaged_) {
        // Keep the damaged file for inspection instead of silently overwriting it; when it
        // cannot be kept, nothing is written (the next write tries again).
        std::filesystem::rename(path_, path_ + ".damaged", ec);
        if (ec && std::filesystem::exists(path_))
            throw std::runtime_error("cannot keep the damaged settings file " + path_ + " as " + path_ +
                                     ".damaged (" + ec.message() + "); not overwriting it");
        keepDamaged_ = false;
    }
    WriteFileAtomically(path_, SettingsToJson(values_));
}

namespace Settings {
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
