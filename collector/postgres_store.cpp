// The PostgreSQL store: one connection, the insert prepared once per connection; a lost
// connection is opened again at the next batch. Many collectors may share one server: the
// id's primary key makes a second copy of an event a no-op whichever collector receives it.
#include <libpq-fe.h>

#include <memory>

#include "collector/event_store.h"
#include "engine/services/analytics_client.h"

namespace collector {

namespace {

// Frees each libpq result when it leaves scope, including when Fail throws while one is still
// held.
struct ResultDeleter {
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class PostgresStore : public EventStore {
public:
    explicit PostgresStore(std::string url) : url_(std::move(url)) { Connect(); }
    ~PostgresStore() override { PQfinish(conn_); }

    std::size_t Store(const std::vector<Event>& events) override {
        // Reconnecting comes before BEGIN because a new connection carries no open transaction.
        // PQstatus only knows what the last call saw, so a link that drops while idle fails one
        // batch, and the next call reconnects.
        if (PQstatus(conn_) != CONNECTION_OK) Connect();
        const std::string received = engine::UtcTimestamp();
        // BEGIN stays outside the try: if it fails, there is no transaction to roll back.
        Command("BEGIN");
        std::size_t stored = 0;
        try {
            for (const Event& e : events) {
                // The array below holds only pointers, so these strings must live until the insert
                // has run.
                const std::string level = std::to_string(e.level), t = Number(e.t), moves = std::to_string(e.moves),
                                  fewest = std::to_string(e.fewest);
                // The order must match $1 to $12 in kInsert. A null pointer is sent as SQL NULL,
                // so moves of -1 becomes NULL while 0 is stored as a real count.
                const char* values[12] = {e.id.c_str(),
                                          e.install.c_str(),
                                          e.session.c_str(),
                                          e.build.c_str(),
                                          e.call.c_str(),
                                          level.c_str(),
                                          e.call == "event" ? e.name.c_str() : nullptr,
                                          t.c_str(),
                                          e.time.c_str(),
                                          e.moves >= 0 ? moves.c_str() : nullptr,
                                          e.fewest >= 0 ? fewest.c_str() : nullptr,
                                          received.c_str()};
                Result r(PQexecPrepared(conn_, "insert_event", 12, values, nullptr, nullptr, 0));
                if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail("cannot store an event");
                // The affected-row count comes back as text: "1" for a new id, "0" when the
                // conflict clause skipped it. Three events with one known id therefore give 2.
                stored += std::string(PQcmdTuples(r.get())) == "1";
            }
            Command("COMMIT");
        } catch (...) {
            // The outcome is not checked, since the first error is the one to report. Fail has
            // already copied its text, which this command would otherwise replace.
            Result(PQexec(conn_, "ROLLBACK"));
            throw;
        }
        return stored;
    }

    std::vector<Row> Query(const std::string& sql) override {
        if (PQstatus(conn_) != CONNECTION_OK) Connect();
        Result r(PQexecParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
        if (PQresultStatus(r.get()) != PGRES_TUPLES_OK) Fail("cannot read the events");
        // PQgetvalue gives an empty string for NULL, which is what Row promises its readers.
        std::vector<Row> rows(static_cast<std::size_t>(PQntuples(r.get())));
        for (int i = 0; i < PQntuples(r.get()); ++i)
            for (int c = 0; c < PQnfields(r.get()); ++c) rows[static_cast<std::size_t>(i)].emplace_back(PQgetvalue(r.get(), i, c));
        return rows;
    }

    const char* kind() const override { return "postgresql"; }

private:
    // Seventeen significant digits bring a double back unchanged; std::to_string would keep only
    // six decimals.
    static std::string Number(double v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.17g", v);
        return buf;
    }
    [[noreturn]] void Fail(const std::string& what) {
        std::string why = PQerrorMessage(conn_);
        while (!why.empty() && (why.back() == '\n' || why.back() == ' ')) why.pop_back();
        throw StoreError(what + ": " + why);
    }
    // Only for statements that return no rows: a SELECT has another success status and would end
    // in Fail.
    void Command(const char* sql) {
        Result r(PQexec(conn_, sql));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail("the database refused a statement");
    }
    void Connect() {
        if (conn_) PQfinish(conn_);
        conn_ = PQconnectdb(url_.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) Fail("cannot connect to the PostgreSQL server");
        Result quiet(PQexec(conn_, "SET client_min_messages = warning"));
        // Collectors starting together may race to make the table: the loser tries once more.
        for (int attempt = 0;; ++attempt) {
            try {
                Command(kCreateTable);
                for (const char* index : kCreateIndexes) Command(index);
                break;
            } catch (const StoreError&) {
                // The first failure is swallowed and the whole set runs again; a second one goes
                // to the caller.
                if (attempt > 0) throw;
            }
        }
        // A prepared statement belongs to its connection, so it is made again after every
        // reconnect, under the name Store uses.
        Result r(PQprepare(conn_, "insert_event", kInsert, 12, nullptr));
        if (PQresultStatus(r.get()) != PGRES_COMMAND_OK) Fail("cannot prepare the insert");
    }

    std::string url_;
    PGconn* conn_ = nullptr;
};

}  // namespace

std::unique_ptr<EventStore> OpenPostgresStore(const std::string& url) { return std::make_unique<PostgresStore>(url); }

}  // namespace collector
