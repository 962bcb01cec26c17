// engine/services/analytics_sender.h — posts the analytics outbox to the publisher's collector.
//
// The outbox is the analytics file (engine/services/analytics_client.h): the game appends a
// line per call and wakes the sender, which reads the complete lines after the last one the
// collector confirmed and posts them in batches (`POST <url>/events`, one JSON object per line,
// at most kMaxBatchBytes) from a thread of its own, so no frame ever waits on the network.
// A batch is confirmed by a 2xx answer, which the collector gives only once it has stored the
// batch; the last confirmed line's id and the byte offset after it are then kept in the cursor
// file (written whole: a temporary file renamed over it). A failed or refused post is tried
// again after a growing wait (1 s doubling to 5 min). A crash between the collector's answer and
// the cursor's write sends a batch again; the collector stores each id once, so nothing is
// lost and nothing is stored twice. Lines without an id (written by older versions) and torn
// lines are never sent.
// With sending switched off the sender posts nothing, and the lines appended meanwhile are
// skipped: the cursor moves past them, so they are never sent, in this run or a later one.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

namespace engine {

// What has been sent so far; for the tests and the developer tools.
struct AnalyticsSendStatus {
    std::uint64_t confirmed = 0;  // lines the collector confirmed in this run
    int failures = 0;             // posts that failed in a row (0 after a success)
    std::string lastError;        // why the last post failed; empty after a success
    std::string cursorId;         // the id of the last confirmed line
    bool idle = false;            // every complete line of the outbox is confirmed (or skipped)
};

class AnalyticsSender {
public:
    static constexpr std::size_t kMaxBatchBytes = 64 * 1024;
    static constexpr double kFirstRetrySeconds = 1.0, kLastRetrySeconds = 300.0;

    // Starts the thread. `url` is the collector's address (http:// or https://, no path);
    // `enabled` is the player's switch.
    AnalyticsSender(std::string url, std::string outboxPath, std::string cursorPath, bool enabled);
    // Stops the thread after one last post of what is left (unless the last one failed).
    ~AnalyticsSender();
    AnalyticsSender(const AnalyticsSender&) = delete;
    AnalyticsSender& operator=(const AnalyticsSender&) = delete;

    // A line was appended and the outbox now ends at byte `end`: look at it again (a line
    // appended while sending is off is to be skipped). Cheap and never blocks.
    void Appended(std::uint64_t end);
    void SetEnabled(bool on);
    AnalyticsSendStatus status() const;
    // Waits up to `seconds` for the sender to be idle; true when it is.
    bool WaitIdle(double seconds);

    // The collector's address with its scheme checked; empty with `error` set when it is not
    // an http:// or https:// address of a host (and optional port) without a path.
    static std::string CheckUrl(const std::string& url, std::string& error);

private:
    void Wake();
    void Run();
    bool SendBatch(std::string& error);
    bool Post(const std::string& body, std::string& error);
    void LoadCursor();
    void SaveCursor();

    const std::string url_, outbox_, cursorPath_;
    mutable std::mutex mutex_;
    std::condition_variable wake_, idle_;
    bool stop_ = false, pending_ = true, enabled_;
    std::uint64_t skipUpTo_ = 0;  // the lines that end at or before this byte are never sent
    AnalyticsSendStatus status_;
    // Owned by the thread: where the next unsent line starts.
    std::uint64_t offset_ = 0;
    std::string cursorId_;
    std::thread thread_;
};

}  // namespace engine
