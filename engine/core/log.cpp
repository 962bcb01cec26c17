/*
 * Passes each written line through the optional echo, the optional history and then the listeners,
 * in that order. The searches and counts read only the history, so they find nothing while it is
 * off. The Debug functions write to the current engine's log.
 */
#include "engine/core/log.h"

#include <iostream>

#include "engine/core/engine.h"

namespace engine {

namespace {
// Each Log reads this once, when it is made; later changes do not reach existing logs.
bool keepHistory = false;
}

void SetServicesKeepHistory(bool on) { keepHistory = on; }
bool ServicesKeepHistory() { return keepHistory; }

void Log::Write(LogLevel level, std::string text) {
    LogEntry e{level, std::move(text)};
    if (echo_) {
        // Indexed by the level's value, so the order must match LogLevel.
        static const char* tags[] = {"info", "warning", "error"};
        std::cerr << "[" << tags[static_cast<int>(level)] << "] " << e.text << "\n";
    }
    // Stored before the listeners run, so a listener that searches the log already finds this
    // line.
    if (keep_) entries_.push_back(e);
    listeners_.Notify(e);
}

void Log::SetListener(std::function<void(const LogEntry&)> listener) {
    // Id 0 means none is set, and removing it does nothing.
    listeners_.Remove(setListener_);
    setListener_ = listener ? listeners_.Add(std::move(listener)) : 0;
}

bool Log::Contains(const std::string& part) const {
    for (const auto& e : entries_)
        if (e.text.find(part) != std::string::npos) return true;
    return false;
}

bool Log::Contains(LogLevel level, const std::string& part) const {
    for (const auto& e : entries_)
        if (e.level == level && e.text.find(part) != std::string::npos) return true;
    return false;
}

std::size_t Log::Count(LogLevel level) const {
    std::size_t n = 0;
    for (const auto& e : entries_) n += e.level == level;
    return n;
}

namespace Debug {
void Log(const std::string& text) { Engine::Current().log().Write(LogLevel::Info, text); }
void LogWarning(const std::string& text) { Engine::Current().log().Write(LogLevel::Warning, text); }
void LogError(const std::string& text) { Engine::Current().log().Write(LogLevel::Error, text); }
}  // namespace Debug

}  // namespace engine
