// collector/event_schema.h — the events the collector accepts, and the check of a batch.
//
// A batch is the body of `POST /events`: JSON objects, one per line (the game's outbox lines,
// engine/services/analytics_client.h). Every line must be an event of the schema, or the
// whole batch is refused with the reason, naming the line: the keys below and no others, each
// of its kind and in its range. Depends on nothing of the game.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace collector {

// The largest batch accepted.
constexpr std::size_t kMaxBatchBytes = 256 * 1024;

struct Event {
    std::string id;       // "<session>-<line number>", unique across installs
    std::string install;  // 32 hex digits
    std::string session;  // 16 hex digits
    std::string build;    // the game's build id
    std::string call;     // level_started, level_completed, level_failed or event
    int level = 0;        // 1 .. kMaxLevel
    std::string name;     // events only
    double t = 0;         // game time in seconds
    std::string time;     // wall-clock time, UTC, ISO 8601 with milliseconds
    int moves = -1;       // a level's end only; -1 when absent
    int fewest = -1;      // likewise
};

constexpr int kMaxLevel = 1000000;
constexpr int kMaxMoves = 100000;

// The events of `body`; false with `reason` set ("line 3: ...") when any line breaks the
// schema or the batch is empty or too large.
bool ParseBatch(std::string_view body, std::vector<Event>& events, std::string& reason);

}  // namespace collector
