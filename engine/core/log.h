// engine/core/log.h — the console log.
//
// Three levels (information, warning, error). Every line is kept in memory so tests and the
// trace writer can read it; lines can also be echoed to stderr and handed to listeners.
// Owned by the Engine; reached through the `Debug` facade (Debug::Log, Debug::LogWarning,
// Debug::LogError). Depends on the standard library only.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void Write(LogLevel level, std::string text);

    const std::vector<LogEntry>& Entries() const { return entries_; }
    // True when some line of `level` (any level if omitted) contains `part`.
    bool Contains(const std::string& part) const;
    bool Contains(LogLevel level, const std::string& part) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

    // Echo every line to stderr as "[info] text" (off by default).
    void SetEcho(bool echo) { echo_ = echo; }
    // Called with every line after it is stored.
    void SetListener(std::function<void(const LogEntry&)> listener) { listener_ = std::move(listener); }

private:
    std::vector<LogEntry> entries_;
    bool echo_ = false;
    std::function<void(const LogEntry&)> listener_;
};

// Facade over the current engine's log.
namespace Debug {
void Log(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);
}  // namespace Debug

}  // namespace engine
