/*
 * Turns the command's arguments into a host, port, database and token, opens the store, builds the
 * collector on it, binds the address and serves until stopped. The signal watcher is made after
 * the collector and before binding, so every later return destroys the watcher first, while the
 * collector it calls still exists.
 */
#include "collector/collect_command.h"

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

#include <pthread.h>
#include <signal.h>

#include "collector/event_store.h"
#include "collector/server.h"

namespace collector {

namespace {

const char* kHelp =
    "usage: knockblock collect [options]\n"
    "\n"
    "Receives the game's analytics events, stores each once, and serves the level report.\n"
    "\n"
    "  --listen HOST:PORT   where to listen (default 127.0.0.1:8787; port 0: any free port)\n"
    "  --db URL             sqlite:PATH (default sqlite:collector.db) or postgresql://...\n"
    "  --report-token TOKEN the bearer token of GET /report and /report.json (better given as\n"
    "                       $KNOCKBLOCK_REPORT_TOKEN: a command line is seen by other users)\n"
    "\n"
    "The protocol, the tables and the report are described in docs/analytics.md.\n";

struct Usage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Blocks SIGTERM and SIGINT in this thread and the ones it starts; a thread of its own waits
// for them and stops the collector.
class StopOnSignal {
public:
    // The mask is set before the thread starts because a new thread inherits it; an unblocked one
    // could take SIGTERM's default action and end the process. `c` is kept by reference and must
    // outlive this object.
    explicit StopOnSignal(Collector& c) {
        sigemptyset(&set_);
        sigaddset(&set_, SIGTERM);
        sigaddset(&set_, SIGINT);
        // Blocked too, so that sigwait receives the destructor's wake-up; unblocked, SIGUSR1 would
        // end the process.
        sigaddset(&set_, SIGUSR1);
        pthread_sigmask(SIG_BLOCK, &set_, &old_);
        waiter_ = std::thread([this, &c] {
            int sig = 0;
            sigwait(&set_, &sig);
            // A signal that comes before the server runs would be lost: asked again until the
            // server has ended.
            while (!done_) {
                c.Stop();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        });
    }
    ~StopOnSignal() {
        // Ends the waiter when the collector stopped for another reason.
        done_ = true;
        // A waiter still in sigwait wakes, finds done_ already true and leaves without calling
        // Stop.
        pthread_kill(waiter_.native_handle(), SIGUSR1);
        waiter_.join();
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
    }

private:
    sigset_t set_{}, old_{};
    std::atomic<bool> done_{false};
    std::thread waiter_;
};

}  // namespace

int RunCollect(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    std::string host = "127.0.0.1", db = "sqlite:collector.db", token;
    int port = 8787;
    if (const char* t = std::getenv("KNOCKBLOCK_REPORT_TOKEN")) token = t;
    try {
        for (std::size_t i = 0; i < args.size(); ++i) {
            const std::string& a = args[i];
            // Moves i onto the value, so the loop does not read it as an option; an empty value
            // counts as missing.
            auto value = [&]() -> std::string {
                if (i + 1 >= args.size() || args[i + 1].empty()) throw Usage(a + " needs a value");
                return args[++i];
            };
            if (a == "--help" || a == "-h") {
                out << kHelp;
                return 0;
            } else if (a == "--listen") {
                std::string v = value();
                // Splitting at the last colon leaves an IPv6 host its own: "[::1]:8080" gives port
                // "8080" and host "[::1]", stripped below to "::1".
                std::size_t colon = v.rfind(':');
                std::string p = colon == std::string::npos ? "" : v.substr(colon + 1);
                // Digits and length are checked before std::stoi, which throws on text or on a
                // number too large for int; five digits can still reach 99999, hence the range
                // test.
                if (colon == 0 || p.empty() || p.size() > 5 || p.find_first_not_of("0123456789") != std::string::npos ||
                    std::stoi(p) > 65535)
                    throw Usage("--listen needs HOST:PORT (a port from 0 to 65535), got \"" + v + "\"");
                host = v.substr(0, colon);
                if (host.size() > 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
                port = std::stoi(p);
            } else if (a == "--db") db = value();
            else if (a == "--report-token") token = value();
            else throw Usage("unknown option \"" + a + "\" for collect (see knockblock collect --help)");
        }
    } catch (const Usage& u) {
        err << "knockblock: " << u.what() << "\n";
        return 2;
    }
    std::unique_ptr<EventStore> store;
    try {
        store = OpenStore(db);
    } catch (const StoreError& e) {
        err << "knockblock: " << e.what() << "\n";
        return db.rfind("sqlite:", 0) == 0 || db.rfind("postgres", 0) == 0 ? 1 : 2;
    }
    // Read before the store is moved into the collector.
    const std::string kind = store->kind();
    Collector collector(std::move(store), token);
    StopOnSignal signals(collector);
    int bound = collector.Bind(host, port);
    if (bound < 0) {
        err << "knockblock: cannot listen on " << host << ":" << port << "\n";
        return 1;
    }
    // Shows the bound port, since the one asked for may be 0, and flushes so that a reader of a
    // pipe sees it before Serve runs.
    out << "knockblock collect: listening on http://" << (host.find(':') != std::string::npos ? "[" + host + "]" : host) << ":" << bound
        << ", storing in " << (kind == "sqlite" ? db : std::string("PostgreSQL")) << "\n"
        << std::flush;
    if (token.empty()) err << "knockblock: no report token set: /report answers 401 to everyone\n";
    bool ok = collector.Serve();
    return ok ? 0 : 1;
}

}  // namespace collector
