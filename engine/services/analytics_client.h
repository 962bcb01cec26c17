// engine/services/analytics_client.h — the analytics client.
//
// Level started, completed and failed calls with a level number, and a named event with a
// level number; the optional extra parameters are not used by this game. Every call is handed
// to the listeners as it is made, and kept in memory only while the history is on
// (engine/core/history.h). FileAnalyticsClient also appends one JSON line per call to
// `<data dir>/analytics.jsonl`:
//   {"call":"level_started","level":3,"t":1.25,"time":"2026-12-24T21:05:09.125Z","session":"5f0c…"}
// ("name" too for an event): "t" is game time since the run began, "time" the wall-clock time
// in UTC, "session" an id shared by the lines of one run. A line is written whole or not at
// all: one write of the whole line, cut back to the line's start when the write comes up
// short (a full disk), and started on a fresh line when the file ends in a torn line.
// Each line also carries "id" (the session and the line's number in it, unique across
// installs), "install" (a random id kept in `<data dir>/analytics-install`), "build"
// (engine::BuildId()) and, on a level's end, "moves" and "fewest" when the game knows them.
// The file is the outbox of the sender (engine/services/analytics_sender.h), which posts the
// lines to the publisher's collector from a thread of its own when an address is set.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/history.h"

namespace engine {

enum class AnalyticsCall { LevelStarted, LevelCompleted, LevelFailed, Event };
const char* AnalyticsCallName(AnalyticsCall c);  // "level_started", ..., "event"

struct AnalyticsRecord {
    AnalyticsCall call;
    int level;
    std::string name;  // events only
    double time;
    int moves = -1;   // a level's end: the moves made (-1: not known)
    int fewest = -1;  // a level's end: the level's proved fewest moves (-1: not known)
};

// The game's answer to "how did the level end" (`call` is LevelCompleted or LevelFailed): the
// moves made and the level's proved fewest (-1 where not known); false when there is no level
// in play. Asked at each level's end.
using AnalyticsLevelFacts = std::function<bool(AnalyticsCall call, int& moves, int& fewest)>;

class AnalyticsSender;

class AnalyticsClient {
public:
    virtual ~AnalyticsClient() = default;
    void LevelStarted(int level) { Record(AnalyticsCall::LevelStarted, level, ""); }
    void LevelCompleted(int level) { Record(AnalyticsCall::LevelCompleted, level, ""); }
    void LevelFailed(int level) { Record(AnalyticsCall::LevelFailed, level, ""); }
    void Event(const std::string& name, int level) { Record(AnalyticsCall::Event, level, name); }
    // The calls made while the history was on.
    const std::vector<AnalyticsRecord>& records() const { return records_; }
    void SetKeepHistory(bool keep) { keep_ = keep; }
    // Called with every call after it is written (replaces the previous one set here).
    void SetListener(std::function<void(const AnalyticsRecord&)> l);
    // Adds a listener of every call after the others; returns the id for RemoveListener.
    int AddListener(std::function<void(const AnalyticsRecord&)> l) { return listeners_.Add(std::move(l)); }
    void RemoveListener(int id) { listeners_.Remove(id); }
    // Where the moves of a level's end come from (the scene builder sets it; empty: not known).
    void SetLevelFacts(AnalyticsLevelFacts facts) { facts_ = std::move(facts); }
    // The player's switch: false stops sending the calls to the publisher (they are still
    // written to the outbox, and never sent). A client that sends nothing ignores it.
    virtual void SetSending(bool) {}

protected:
    virtual void Write(const AnalyticsRecord&) {}

private:
    void Record(AnalyticsCall c, int level, const std::string& name);
    AnalyticsLevelFacts facts_;
    bool keep_ = ServicesKeepHistory();
    std::vector<AnalyticsRecord> records_;
    ListenerList<AnalyticsRecord> listeners_;
    int setListener_ = 0;
};

class FileAnalyticsClient : public AnalyticsClient {
public:
    explicit FileAnalyticsClient(std::string dir);
    ~FileAnalyticsClient() override;
    const std::string& path() const { return path_; }
    const std::string& session() const { return session_; }
    const std::string& install() const { return install_; }
    // Starts sending the outbox to the collector at `url` (http:// or https://, the address the
    // collector listens on) from a background thread; `sending` is the player's switch.
    void SendTo(const std::string& url, bool sending);
    void SetSending(bool on) override;
    // The sender, or null while nothing is sent.
    AnalyticsSender* sender() { return sender_.get(); }
    // Why lines cannot be appended (the path is a folder, say), or empty when they can. A problem
    // found when the client is made is not logged again by the writes that then fail.
    std::string Problem() const;
    // The reason the last line was dropped, or empty when every line was written.
    const std::string& lastError() const { return lastError_; }

protected:
    void Write(const AnalyticsRecord& r) override;

private:
    std::string dir_, path_, session_, install_, lastError_;
    std::uint64_t lines_ = 0;  // lines written in this run: the number in each line's id
    bool warned_ = false;
    std::unique_ptr<AnalyticsSender> sender_;
};

// One line of the file as it was read back.
struct AnalyticsLine {
    AnalyticsRecord record;
    std::string wallTime, session;   // empty in lines written before they were added
    std::string id, install, build;  // likewise
};
// Reads the complete lines of an analytics file; a torn or unreadable line is skipped.
std::vector<AnalyticsLine> ReadAnalyticsFile(const std::string& path);

// The wall-clock time now in UTC, ISO 8601 with milliseconds ("2026-12-24T21:05:09.125Z").
std::string UtcTimestamp();

}  // namespace engine
