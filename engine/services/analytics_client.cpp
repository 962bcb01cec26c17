#include "engine/services/analytics_client.h"

#include <filesystem>
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/core/engine.h"

namespace engine {

const char* AnalyticsCallName(AnalyticsCall c) {
    switch (c) {
        case AnalyticsCall::LevelStarted: return "level_started";
        case AnalyticsCall::LevelCompleted: return "level_completed";
        case AnalyticsCall::LevelFailed: return "level_failed";
        case AnalyticsCall::Event: return "event";
    }
    return "?";
}

void AnalyticsClient::Record(AnalyticsCall c, int level, const std::string& name) {
    records_.push_back({c, level, name, Engine::HasCurrent() ? Engine::Current().clock().time : 0.0});
    Write(records_.back());
    if (listener_) listener_(records_.back());
}

FileAnalyticsClient::FileAnalyticsClient(std::string dir) : dir_(std::move(dir)) {
    path_ = (std::filesystem::path(dir_) / "analytics.jsonl").string();
}

void FileAnalyticsClient::Write(const AnalyticsRecord& r) {
    std::error_code ec;
    std::filesystem::create_directories(dir_, ec);
    nlohmann::json j;
    j["call"] = AnalyticsCallName(r.call);
    j["level"] = r.level;
    if (r.call == AnalyticsCall::Event) j["name"] = r.name;
    j["t"] = r.time;
    std::ofstream out(path_, std::ios::app | std::ios::binary);
    out << j.dump() << "\n";
}

}  // namespace engine
