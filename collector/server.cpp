/*
 * Serves the collector over HTTP: it takes in batches of events and gives out the report. The
 * constructor registers every handler; after that Bind must succeed before Serve is called, and
 * Stop ends Serve. A batch is parsed first and then stored under the mutex, while a report request
 * must pass the token check before it takes the same mutex. Store failures become 503 in the
 * handlers themselves, and other exceptions fall through to a general 500.
 */
#include "collector/server.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

#include "collector/report.h"

namespace collector {

// An empty `token` matches nothing, not even an empty credential. The scheme must be written
// exactly "Bearer " with one space.
bool BearerMatches(const std::string& header, const std::string& token) {
    const std::string prefix = "Bearer ";
    if (token.empty() || header.size() < prefix.size() || header.compare(0, prefix.size(), prefix) != 0) return false;
    const std::string given = header.substr(prefix.size());
    // Every byte of the longer one is looked at, whatever matched before.
    unsigned char diff = given.size() == token.size() ? 0 : 1;
    // The shorter string is read as if padded with zero bytes. Differing lengths have already set
    // `diff`, and it is only ever ORed, so later equal bytes cannot clear it: "abc" against "abcd"
    // stays a mismatch.
    const std::size_t n = std::max(given.size(), token.size());
    for (std::size_t i = 0; i < n; ++i)
        diff |= static_cast<unsigned char>((i < given.size() ? given[i] : 0) ^ (i < token.size() ? token[i] : 0));
    return diff == 0;
}

namespace {

void Answer(httplib::Response& res, int status, const std::string& text) {
    res.status = status;
    res.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

Collector::Collector(std::unique_ptr<EventStore> store, std::string reportToken)
    : store_(std::move(store)), token_(std::move(reportToken)), server_(std::make_unique<httplib::Server>()) {
    httplib::Server& s = *server_;
    // A larger body is refused before it is read.
    s.set_payload_max_length(kMaxBatchBytes);
    s.set_read_timeout(10, 0);
    s.set_write_timeout(10, 0);
    // Handlers that already wrote a reason keep it; only answers with an empty body, such as an
    // unknown path, get the plain status text. An oversized body is reported as 400, like other
    // refused batches.
    s.set_error_handler([](const httplib::Request&, httplib::Response& res) {
        if (res.status == 413) Answer(res, 400, "the batch is larger than " + std::to_string(kMaxBatchBytes) + " bytes");
        else if (res.body.empty()) Answer(res, res.status, "HTTP " + std::to_string(res.status));
    });
    s.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        Answer(res, 500, "the collector failed on this request");
    });

    // The browser build posts from the game's page, another origin: its batches are simple
    // requests (text/plain), and the answer may be read by any page (it holds no secret).
    s.set_post_routing_handler([](const httplib::Request& req, httplib::Response& res) {
        if (req.path == "/events") res.set_header("Access-Control-Allow-Origin", "*");
    });
    s.Options("/events", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Access-Control-Allow-Methods", "POST");
        res.set_header("Access-Control-Allow-Headers", "Content-Type");
        res.status = 204;
    });
    s.Post("/events", [this](const httplib::Request& req, httplib::Response& res) {
        std::vector<Event> events;
        std::string reason;
        // Parsing runs before the lock is taken, so a malformed batch never holds up the store.
        if (!ParseBatch(req.body, events, reason)) return Answer(res, 400, reason);
        std::size_t stored = 0;
        try {
            std::lock_guard<std::mutex> lock(storeMutex_);
            stored = store_->Store(events);
        } catch (const StoreError& e) {
            return Answer(res, 503, std::string("the batch was not stored: ") + e.what());
        }
        // Of 10 events with 7 new ids, this answers 7 stored and 3 duplicates. An id repeated
        // within one batch counts as a duplicate as well.
        res.set_content(nlohmann::json{{"stored", stored}, {"duplicates", events.size() - stored}}.dump() + "\n", "application/json");
    });

    // Builds the handler for both report routes. `html` is captured by value because the handler
    // outlives this call.
    auto report = [this](bool html) {
        return [this, html](const httplib::Request& req, httplib::Response& res) {
            if (!BearerMatches(req.get_header_value("Authorization"), token_)) {
                res.set_header("WWW-Authenticate", "Bearer realm=\"knockblock report\"");
                return Answer(res, 401, "the report needs the report token (Authorization: Bearer TOKEN)");
            }
            Report r;
            try {
                // The lock spans all of BuildReport's queries, so batches sent to this collector
                // wait meanwhile. Rendering happens after it is released.
                std::lock_guard<std::mutex> lock(storeMutex_);
                r = BuildReport(*store_);
            } catch (const StoreError& e) {
                return Answer(res, 503, std::string("the report cannot be read: ") + e.what());
            }
            res.set_header("Cache-Control", "no-store");
            if (!html) return res.set_content(ReportJson(r) + "\n", "application/json");
            // The page runs no script and loads nothing.
            res.set_header("Content-Security-Policy", "default-src 'none'; style-src 'unsafe-inline'; img-src data:");
            res.set_header("X-Content-Type-Options", "nosniff");
            res.set_content(ReportHtml(r), "text/html; charset=utf-8");
        };
    };
    s.Get("/report", report(true));
    s.Get("/report.json", report(false));
    s.Get("/health", [](const httplib::Request&, httplib::Response& res) { Answer(res, 200, "ok"); });
}

// Defined here because httplib::Server is only declared in the header, and unique_ptr needs the
// full type to delete it.
Collector::~Collector() = default;

int Collector::Bind(const std::string& host, int port) {
    // With port 0 the system picks the port, and the caller learns it only from this return value.
    if (port == 0) return server_->bind_to_any_port(host.c_str());
    return server_->bind_to_port(host.c_str(), port) ? port : -1;
}

bool Collector::Serve() { return server_->listen_after_bind(); }

void Collector::Stop() { server_->stop(); }

}  // namespace collector
