// engine/core/log.h — the console log.
//
// Three levels (information, warning, error). Every line is handed to the listeners and can be
// echoed to stderr; lines are kept in memory only while the history is on (tests read it; see
// engine/core/history.h).
// Owned by the Engine; reached through the `Debug` facade (Debug::Log, Debug::LogWarning,
// Debug::LogError). Depends on the standard library only.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "engine/core/history.h"

namespace engine {

enum class LogLevel { Info = 0, Warning = 1, Error = 2 };

struct LogEntry {
    LogLevel level;
    std::string text;
};

class Log {
public:
    void Write(LogLevel level, std::string text);

    // The lines written while the history was on.
    const std::vector<LogEntry>& Entries() const { return entries_; }
    void SetKeepHistory(bool keep) { keep_ = keep; }
    bool keepsHistory() const { return keep_; }
    // True when some line of `level` (any level if omitted) contains `part`.
    bool Contains(const std::string& part) const;
    bool Contains(LogLevel level, const std::string& part) const;
    std::size_t Count(LogLevel level) const;
    void Clear() { entries_.clear(); }

    // Echo every line to stderr as "[info] text" (off by default).
    void SetEcho(bool echo) { echo_ = echo; }
    // Called with every line as it is written (replaces the previous one set here).
    void SetListener(std::function<void(const LogEntry&)> listener);
    // Adds a listener of every line after the others; returns the id for RemoveListener.
    int AddListener(std::function<void(const LogEntry&)> l) { return listeners_.Add(std::move(l)); }
    void RemoveListener(int id) { listeners_.Remove(id); }

private:
    std::vector<LogEntry> entries_;
    bool echo_ = false;
    bool keep_ = ServicesKeepHistory();
    ListenerList<LogEntry> listeners_;
    int setListener_ = 0;
};

// Facade over the current engine's log.
namespace Debug {
void Log(const std::string& text);
void LogWarning(const std::string& text);
void LogError(const std::string& text);
}  // namespace Debug

}  // namespace engine
