// collector/event_store.h — where the collector keeps the events: one table, `events`, keyed by
// the event's id, in SQLite (one file, write-ahead log) or PostgreSQL (many collectors may
// write to one server).
//
// Every statement is prepared and its values bound: no event text is ever part of SQL. A batch
// is stored in one transaction; Store returns once the database has committed it. The store is
// used from one thread at a time (the server holds a lock around it).
#pragma once

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "collector/event_schema.h"

namespace collector {

// A database that cannot be opened, or a statement that failed. The message never holds a
// password.
struct StoreError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The table, the same in both databases.
inline constexpr const char* kCreateTable =
    "CREATE TABLE IF NOT EXISTS events ("
    "id TEXT PRIMARY KEY, install TEXT NOT NULL, session TEXT NOT NULL, build TEXT NOT NULL, "
    "call TEXT NOT NULL, level INTEGER NOT NULL, name TEXT, t DOUBLE PRECISION NOT NULL, "
    "time TEXT NOT NULL, moves INTEGER, fewest INTEGER, received TEXT NOT NULL)";
inline constexpr const char* kCreateIndexes[] = {"CREATE INDEX IF NOT EXISTS events_by_level ON events (level, call)",
                                                 "CREATE INDEX IF NOT EXISTS events_by_install ON events (call, install, level)"};
// One event; an id already stored is left as it is.
inline constexpr const char* kInsert =
    "INSERT INTO events (id, install, session, build, call, level, name, t, time, moves, fewest, received) "
    "VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10, $11, $12) ON CONFLICT (id) DO NOTHING";

// A row of a read query, each value as text (empty for NULL).
using Row = std::vector<std::string>;

class EventStore {
public:
    virtual ~EventStore() = default;
    // Stores the events whose ids are new, in one transaction; returns how many were new.
    // Throws StoreError (then nothing of the batch is stored).
    virtual std::size_t Store(const std::vector<Event>& events) = 0;
    // The rows of the read-only query `sql` (a fixed text of the collector's own, no values).
    virtual std::vector<Row> Query(const std::string& sql) = 0;
    // "sqlite" or "postgresql".
    virtual const char* kind() const = 0;
};

// Opens (and makes, when new) the store of `url`: "sqlite:PATH" or "postgresql://...".
// Throws StoreError naming what is wrong.
std::unique_ptr<EventStore> OpenStore(const std::string& url);

std::unique_ptr<EventStore> OpenSqliteStore(const std::string& path);
std::unique_ptr<EventStore> OpenPostgresStore(const std::string& url);

}  // namespace collector
