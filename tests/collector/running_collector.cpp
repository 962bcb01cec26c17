/*
 * Runs a real collector on a background thread and gives tests what they need to talk to it over
 * loopback HTTP. A store address comes from FreshStore and goes to RunningCollector, which binds
 * before its thread starts serving; EventLine makes the bodies to post. CountEvents opens the same
 * address a second time, so it sees what was stored, not what the collector reports. The
 * destructor has to end the serving thread before the collector is destroyed.
 */
#include "tests/collector/running_collector.h"

#include <cstdlib>
#include <stdexcept>

#include <libpq-fe.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kbtest {

std::string PostgresServer() {
    const char* url = std::getenv("KB_TEST_POSTGRES_URL");
    return url ? url : "";
}

std::string FreshStore(const std::string& kind, const std::string& dir) {
    if (kind == "sqlite") return "sqlite:" + dir + "/events.db";
    static int count = 0;
    // The process id keeps parallel test processes apart and the counter keeps calls apart:
    // process 4711 gets kbtest_4711_1, then kbtest_4711_2.
    const std::string schema = "kbtest_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    PGconn* c = PQconnectdb(PostgresServer().c_str());
    if (PQstatus(c) != CONNECTION_OK) throw std::runtime_error(std::string("PostgreSQL: ") + PQerrorMessage(c));
    PQclear(PQexec(c, ("DROP SCHEMA IF EXISTS " + schema + " CASCADE").c_str()));
    PGresult* r = PQexec(c, ("CREATE SCHEMA " + schema).c_str());
    // The status is read before PQclear frees the result, and the throw waits until the connection
    // is closed too.
    bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    PQfinish(c);
    if (!ok) throw std::runtime_error("cannot make the schema " + schema);
    const std::string url = PostgresServer();
    // %3D is an encoded equals sign, so each connection made with this address has the new schema
    // as its search path and finds the plain table name `events` there. An address that already
    // has parameters is continued with & instead of ?.
    return url + (url.find('?') == std::string::npos ? "?" : "&") + "options=-csearch_path%3D" + schema;
}

long long CountEvents(const std::string& url) {
    auto store = collector::OpenStore(url);
    return std::stoll(store->Query("SELECT COUNT(*) FROM events").at(0).at(0));
}

int FreePort() {
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0, left by the zeroed address, lets the system choose; getsockname then writes the
    // chosen port back into `a`.
    socklen_t len = sizeof a;
    ::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(s);
    return ntohs(a.sin_port);
}

RunningCollector::RunningCollector(const std::string& storeUrl, const std::string& token, int port)
    : collector_(std::make_unique<collector::Collector>(collector::OpenStore(storeUrl), token)) {
    // Binding on the test's own thread lets a failure throw to the test and makes port_ known
    // before the constructor returns.
    port_ = collector_->Bind("127.0.0.1", port);
    if (port_ < 0) throw std::runtime_error("cannot bind the collector");
    thread_ = std::thread([this] { collector_->Serve(); });
}

RunningCollector::~RunningCollector() {
    // Stop is lost when it comes before the server runs: asked until the thread ends.
    while (true) {
        collector_->Stop();
        httplib::Client probe("127.0.0.1", port_);
        probe.set_connection_timeout(0, 100000);
        // Any HTTP answer, whatever its status, means the server still runs; only a request with
        // no response ends the loop.
        if (!probe.Get("/health")) break;
    }
    // The thread uses collector_, and destroying a std::thread that was not joined would end the
    // process.
    thread_.join();
}

httplib::Result RunningCollector::Post(const std::string& body) const {
    httplib::Client c("127.0.0.1", port_);
    return c.Post("/events", body, "application/x-ndjson");
}

httplib::Result RunningCollector::Get(const std::string& path, const std::string& authorization) const {
    httplib::Client c("127.0.0.1", port_);
    httplib::Headers h;
    if (!authorization.empty()) h.emplace("Authorization", authorization);
    return c.Get(path, h);
}

std::string EventLine(const std::string& session, int n, const std::string& call, int level, const std::string& extra,
                      const std::string& install) {
    // `extra` is pasted in before the closing brace, so it must bring its own leading comma. Only
    // an "event" line gets a name.
    return R"({"build":"dev","call":")" + call + R"(","id":")" + session + "-" + std::to_string(n) + R"(","install":")" + install +
           R"(","level":)" + std::to_string(level) + (call == "event" ? R"(,"name":"XXXChallengeStart")" : "") + R"(,"session":")" +
           session + R"(","t":1.5,"time":"2027-01-03T10:00:00.000Z")" + extra + "}";
}

}  // namespace kbtest
