// A collector serving on 127.0.0.1 in the test process, over a store of either kind, and the
// requests the tests make of it.
#pragma once

#include <memory>
#include <string>
#include <thread>

#include <httplib.h>

#include "collector/event_store.h"
#include "collector/server.h"

namespace kbtest {

// $KB_TEST_POSTGRES_URL (scripts/with-postgres.sh sets it), or empty.
std::string PostgresServer();

// A store address of `kind` ("sqlite" or "postgresql") of its own, empty at first: a file in
// `dir`, or a schema of its own on the (throwaway) PostgreSQL server.
std::string FreshStore(const std::string& kind, const std::string& dir);

// The events in the store of `url`.
long long CountEvents(const std::string& url);

// A free TCP port on 127.0.0.1 (free when asked; the caller binds it soon after).
int FreePort();

class RunningCollector {
public:
    RunningCollector(const std::string& storeUrl, const std::string& token = "", int port = 0);
    ~RunningCollector();
    int port() const { return port_; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_); }
    httplib::Result Post(const std::string& body) const;
    httplib::Result Get(const std::string& path, const std::string& authorization = "") const;

private:
    std::unique_ptr<collector::Collector> collector_;
    int port_ = -1;
    std::thread thread_;
};

// One outbox line of the schema: `n` is its number in `session`; `extra` is added to the object
// (e.g. ,"moves":3).
std::string EventLine(const std::string& session, int n, const std::string& call, int level, const std::string& extra = "",
                      const std::string& install = "0123456789abcdef0123456789abcdef");

}  // namespace kbtest
