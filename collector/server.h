// collector/server.h — the collector's HTTP service.
//
//   POST /events       a batch of events (collector/event_schema.h): 200 with
//                      {"stored":N,"duplicates":M} once the database has committed it; 400 with
//                      the reason for a batch that breaks the schema or is too large (nothing of
//                      it is stored); 503 when the database failed (the sender tries again)
//   GET /report        the dashboard page (collector/report.h)
//   GET /report.json   its figures
//   GET /health        "ok"
// The two reports need "Authorization: Bearer TOKEN" with the report token; without it, or
// with another, 401. The token is compared in constant time and never logged or shown.
// Requests are served by a small pool of threads; the store is used under one lock.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "collector/event_store.h"

namespace httplib {
class Server;
}

namespace collector {

class Collector {
public:
    // `reportToken` empty: the reports answer 401 to everyone.
    Collector(std::unique_ptr<EventStore> store, std::string reportToken);
    ~Collector();
    Collector(const Collector&) = delete;
    Collector& operator=(const Collector&) = delete;

    // Binds to `host`:`port` (0: any free port); returns the port, or -1 when it cannot bind.
    int Bind(const std::string& host, int port);
    // Serves until Stop; false when it could not serve.
    bool Serve();
    // Stops serving (from any thread); requests in progress finish first.
    void Stop();

private:
    std::unique_ptr<EventStore> store_;
    std::mutex storeMutex_;
    const std::string token_;
    std::unique_ptr<httplib::Server> server_;
};

// Whether the request's Authorization header carries `token`, compared in constant time.
bool BearerMatches(const std::string& header, const std::string& token);

}  // namespace collector
