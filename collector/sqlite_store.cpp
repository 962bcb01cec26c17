// The SQLite store: one file with its write-ahead log; a commit is on the disk before Store
// returns (synchronous=FULL).
#include <sqlite3.h>

#include "collector/event_store.h"
#include "engine/services/analytics_client.h"

namespace collector {

namespace {

// Holds one connection and one insert statement that is reused for every event. The connection is
// opened without SQLite's own mutex, so callers must not use it from two threads at once;
// Collector's lock provides that.
class SqliteStore : public EventStore {
public:
    explicit SqliteStore(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
            // A failed open can still leave a handle, which has to be closed; closing null does
            // nothing. The message is copied first because it belongs to the handle.
            sqlite3_close(db_);
            throw StoreError("cannot open the database " + path + ": " + why);
        }
        // Waits up to 5 seconds for another connection's lock before a statement fails as busy.
        sqlite3_busy_timeout(db_, 5000);
        try {
            Exec("PRAGMA journal_mode=WAL");
            Exec("PRAGMA synchronous=FULL");
            Exec(kCreateTable);
            for (const char* index : kCreateIndexes) Exec(index);
            // Prepared after the table is made, since preparing checks that the table exists. It
            // is also the last step that can throw, so the catch has no statement to finalize.
            insert_ = Prepare(kInsert);
        } catch (...) {
            sqlite3_close(db_);
            throw;
        }
    }
    ~SqliteStore() override {
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(insert_);
        sqlite3_close(db_);
    }

    std::size_t Store(const std::vector<Event>& events) override {
        const std::string received = engine::UtcTimestamp();
        // IMMEDIATE takes the write lock at the start, so waiting for another writer happens here
        // and not midway through the batch.
        Exec("BEGIN IMMEDIATE");
        std::size_t stored = 0;
        try {
            for (const Event& e : events) {
                sqlite3_reset(insert_);
                // Reset keeps the old bindings. Without this, an event lacking a name or moves
                // would store those of the event before it.
                sqlite3_clear_bindings(insert_);
                int i = 0;
                // Binding goes by position: `i` must advance through all twelve parameters of
                // kInsert in order, including those left NULL.
                for (const std::string* text : {&e.id, &e.install, &e.session, &e.build, &e.call}) BindText(++i, *text);
                sqlite3_bind_int(insert_, ++i, e.level);
                if (e.call == "event") BindText(++i, e.name);
                else ++i;  // NULL
                sqlite3_bind_double(insert_, ++i, e.t);
                BindText(++i, e.time);
                for (int n : {e.moves, e.fewest}) {
                    ++i;
                    if (n >= 0) sqlite3_bind_int(insert_, i, n);
                }
                BindText(++i, received);
                if (sqlite3_step(insert_) != SQLITE_DONE) Fail("cannot store an event");
                // One for a new row, zero when the id was already stored and the insert did
                // nothing.
                stored += static_cast<std::size_t>(sqlite3_changes(db_));
            }
            Exec("COMMIT");
        } catch (...) {
            sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
            throw;
        }
        return stored;
    }

    std::vector<Row> Query(const std::string& sql) override {
        sqlite3_stmt* st = Prepare(sql.c_str());
        std::vector<Row> rows;
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            Row row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const unsigned char* v = sqlite3_column_text(st, c);
                // NULL comes back as a null pointer and becomes the empty text that Row promises.
                row.emplace_back(v ? reinterpret_cast<const char*>(v) : "");
            }
            rows.push_back(std::move(row));
        }
        // Finalized before the check, so the statement is released even when Fail throws.
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) Fail("cannot read the events");
        return rows;
    }

    const char* kind() const override { return "sqlite"; }

private:
    [[noreturn]] void Fail(const std::string& what) { throw StoreError(what + ": " + sqlite3_errmsg(db_)); }
    void Exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail("the database refused a statement");
    }
    sqlite3_stmt* Prepare(const char* sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK) Fail("cannot prepare a statement");
        return st;
    }
    // SQLITE_TRANSIENT makes SQLite copy the text, so the binding does not depend on how long the
    // string lives.
    void BindText(int i, const std::string& s) { sqlite3_bind_text(insert_, i, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT); }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* insert_ = nullptr;
};

}  // namespace

std::unique_ptr<EventStore> OpenSqliteStore(const std::string& path) { return std::make_unique<SqliteStore>(path); }

}  // namespace collector
