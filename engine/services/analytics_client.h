// engine/services/analytics_client.h — the analytics client.
//
// Level started, completed and failed calls with a level number, and a named event with a
// level number; the optional extra parameters are not used by this game. Every call is
// recorded in memory; FileAnalyticsClient also appends one JSON line per call to
// `<data dir>/analytics.jsonl` ({"call":"level_started","level":3,"t":1.25}, and "name" for
// an event).
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

enum class AnalyticsCall { LevelStarted, LevelCompleted, LevelFailed, Event };
const char* AnalyticsCallName(AnalyticsCall c);  // "level_started", ..., "event"

struct AnalyticsRecord {
    AnalyticsCall call;
    int level;
    std::string name;  // events only
    double time;
};

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    void LevelStarted(int level) { Record(AnalyticsCall::LevelStarted, level, ""); }
    void LevelCompleted(int level) { Record(AnalyticsCall::LevelCompleted, level, ""); }
    void LevelFailed(int level) { Record(AnalyticsCall::LevelFailed, level, ""); }
    void Event(const std::string& name, int level) { Record(AnalyticsCall::Event, level, name); }
    const std::vector<AnalyticsRecord>& records() const { return records_; }
    void SetListener(std::function<void(const AnalyticsRecord&)> l) { listener_ = std::move(l); }

protected:
    virtual void Write(const AnalyticsRecord&) {}

private:
    void Record(AnalyticsCall c, int level, const std::string& name);
    std::vector<AnalyticsRecord> records_;
    std::function<void(const AnalyticsRecord&)> listener_;
};

class FileAnalyticsClient : public AnalyticsClient {
public:
    explicit FileAnalyticsClient(std::string dir);
    const std::string& path() const { return path_; }

protected:
    void Write(const AnalyticsRecord& r) override;

private:
    std::string dir_, path_;
};

}  // namespace engine
