#include "engine/core/log.h"

#include <iostream>

#include "engine/core/engine.h"

namespace engine {

void Log::Write(LogLevel level, std::string text) {
    entries_.push_back({level, std::move(text)});
    const LogEntry& e = entries_.back();
    if (echo_) {
        static const char* tags[] = {"info", "warning", "error"};
        std::cerr << "[" << tags[static_cast<int>(level)] << "] " << e.text << "\n";
    }
    if (listener_) listener_(e);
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
