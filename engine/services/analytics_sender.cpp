#include "engine/services/analytics_sender.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/services/files.h"

#ifdef KB_HAVE_HTTPLIB
#include <httplib.h>
#endif

namespace engine {

namespace {

// The outbox read from a byte offset: the raw lines to post and where the reading stopped.
struct OutboxSlice {
    std::string body;    // the lines with an id, each with its newline
    std::string lastId;  // the id of the last line read (sent or skipped), if it had one
    std::uint64_t end = 0;
    std::size_t lines = 0;
};

// The id of a complete outbox line, or empty when the line is torn, not JSON or has none.
std::string LineId(std::string_view line) {
    nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
    if (j.is_discarded() || !j.is_object()) return "";
    auto it = j.find("id");
    return it != j.end() && it->is_string() ? it->get<std::string>() : "";
}

// The whole outbox, or as much of it from `offset` as `limit` bytes; empty when it cannot be
// read. Never through a symbolic link (the writer refuses them too).
std::string ReadOutbox(const std::string& path, std::uint64_t offset, std::size_t limit, std::uint64_t& size) {
    size = 0;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) return "";
    struct stat st {};
    std::string text;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        size = static_cast<std::uint64_t>(st.st_size);
        if (offset < size) {
            text.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size - offset, limit)));
            ssize_t n = ::pread(fd, text.data(), text.size(), static_cast<off_t>(offset));
            text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        }
    }
    ::close(fd);
    return text;
}

// The complete lines of `text` (read from `offset`) that fit in `maxBody` bytes.
OutboxSlice Slice(const std::string& text, std::uint64_t offset, std::size_t maxBody) {
    OutboxSlice s;
    s.end = offset;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string::npos) break;  // a line still being written, or torn
        std::string_view line(text.data() + start, nl - start);
        std::string id = LineId(line);
        if (!id.empty()) {
            if (s.body.size() + line.size() + 1 > maxBody && !s.body.empty()) break;
            if (line.size() + 1 <= maxBody) {
                s.body.append(line);
                s.body += '\n';
                ++s.lines;
            }
            s.lastId = id;
        }
        start = nl + 1;
        s.end = offset + start;
    }
    return s;
}

}  // namespace

std::string AnalyticsSender::CheckUrl(const std::string& url, std::string& error) {
    std::string scheme, rest;
    for (const char* s : {"http://", "https://"})
        if (url.rfind(s, 0) == 0) {
            scheme = s;
            rest = url.substr(scheme.size());
        }
    while (!rest.empty() && rest.back() == '/') rest.pop_back();
    bool plain = !rest.empty() && std::all_of(rest.begin(), rest.end(), [](unsigned char c) {
        return std::isalnum(c) || c == '.' || c == '-' || c == ':' || c == '[' || c == ']';
    });
    if (!plain) {
        error = "the analytics address must be http://HOST[:PORT] or https://HOST[:PORT] without a path, got \"" + url + "\"";
        return "";
    }
    return scheme + rest;
}

AnalyticsSender::AnalyticsSender(std::string url, std::string outboxPath, std::string cursorPath, bool enabled)
    : url_(std::move(url)), outbox_(std::move(outboxPath)), cursorPath_(std::move(cursorPath)), enabled_(enabled) {
    thread_ = std::thread([this] { Run(); });
}

AnalyticsSender::~AnalyticsSender() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void AnalyticsSender::Wake() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        pending_ = true;
        status_.idle = false;
    }
    wake_.notify_one();
}

void AnalyticsSender::Appended(std::uint64_t end) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!enabled_) skipUpTo_ = std::max(skipUpTo_, end);
    }
    Wake();
}

void AnalyticsSender::SetEnabled(bool on) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        enabled_ = on;
    }
    Wake();
}

AnalyticsSendStatus AnalyticsSender::status() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return status_;
}

bool AnalyticsSender::WaitIdle(double seconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    return idle_.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return status_.idle && !pending_; });
}

void AnalyticsSender::LoadCursor() {
    std::string text, problem;
    offset_ = 0;
    cursorId_.clear();
    if (!ReadRegularFile(cursorPath_, 4096, text, problem)) return;
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object() || !j.contains("id") || !j["id"].is_string() || !j.contains("offset") || !j["offset"].is_number_unsigned()) return;
    std::string id = j["id"].get<std::string>();
    std::uint64_t offset = j["offset"].get<std::uint64_t>(), size = 0;
    // The line that ends at the offset must be the confirmed one; else (the outbox was replaced
    // or cut) the line is looked for, and without it everything is sent again.
    std::uint64_t from = offset > 4096 ? offset - 4096 : 0;
    std::string tail = ReadOutbox(outbox_, from, static_cast<std::size_t>(offset - from), size);
    if (tail.size() == offset - from && !tail.empty() && tail.back() == '\n') {
        std::size_t start = tail.rfind('\n', tail.size() - 2);
        start = start == std::string::npos ? 0 : start + 1;
        if (LineId(std::string_view(tail).substr(start, tail.size() - 1 - start)) == id) {
            offset_ = offset;
            cursorId_ = id;
            return;
        }
    }
    std::string all = ReadOutbox(outbox_, 0, SIZE_MAX, size);
    for (std::size_t start = 0, nl; (nl = all.find('\n', start)) != std::string::npos; start = nl + 1)
        if (LineId(std::string_view(all).substr(start, nl - start)) == id) {
            offset_ = nl + 1;
            cursorId_ = id;
        }
}

void AnalyticsSender::SaveCursor() {
    try {
        WriteFileAtomically(cursorPath_, nlohmann::json{{"id", cursorId_}, {"offset", offset_}}.dump() + "\n");
    } catch (const std::exception&) {
        // The next run starts from an older cursor and sends some lines again; the collector
        // stores them once.
    }
}

bool AnalyticsSender::Post(const std::string& body, std::string& error) {
#ifdef KB_HAVE_HTTPLIB
    httplib::Client client(url_);
    client.set_connection_timeout(3, 0);
    client.set_read_timeout(15, 0);
    client.set_write_timeout(15, 0);
    httplib::Result res = client.Post("/events", body, "application/x-ndjson");
    if (!res) {
        error = "cannot reach the collector (" + httplib::to_string(res.error()) + ")";
        return false;
    }
    if (res->status / 100 == 2) return true;
    error = "the collector answered " + std::to_string(res->status) + ": " + res->body.substr(0, 200);
    return false;
#else
    (void)body;
    error = "this build has no HTTP client";
    return false;
#endif
}

// Posts the next batch; false with `error` set when the post failed. Sets status_.idle when
// there was nothing left to post.
bool AnalyticsSender::SendBatch(std::string& error) {
    bool enabled;
    std::uint64_t skip;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        enabled = enabled_;
        skip = skipUpTo_;
    }
    std::uint64_t size = 0;
    std::string text = ReadOutbox(outbox_, offset_, kMaxBatchBytes * 2, size);
    if (size < offset_) {
        // The outbox is shorter than the cursor: it was replaced. Its lines go again.
        offset_ = 0;
        cursorId_.clear();
        text = ReadOutbox(outbox_, 0, kMaxBatchBytes * 2, size);
    }
    // The lines appended while sending was off are passed over unsent.
    const bool skipping = offset_ < skip;
    if (skipping) text = ReadOutbox(outbox_, offset_, static_cast<std::size_t>(skip - offset_), size);
    OutboxSlice slice = Slice(text, offset_, skipping ? SIZE_MAX : kMaxBatchBytes);
    if (slice.end == offset_ || (!enabled && !skipping)) {
        std::lock_guard<std::mutex> lock(mutex_);
        status_.idle = !pending_;
        return true;
    }
    if (!skipping && slice.lines > 0 && !Post(slice.body, error)) return false;
    offset_ = slice.end;
    if (!slice.lastId.empty()) cursorId_ = slice.lastId;
    SaveCursor();
    std::lock_guard<std::mutex> lock(mutex_);
    if (!skipping) status_.confirmed += slice.lines;
    status_.cursorId = cursorId_;
    pending_ = true;  // there may be more
    return true;
}

void AnalyticsSender::Run() {
    LoadCursor();
    std::minstd_rand jitter(static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
    double retry = 0;  // seconds to wait before the next post; 0: post when there is something
    std::unique_lock<std::mutex> lock(mutex_);
    status_.cursorId = cursorId_;
    while (true) {
        if (retry > 0) wake_.wait_for(lock, std::chrono::duration<double>(retry), [this] { return stop_; });
        else wake_.wait(lock, [this] { return stop_ || pending_; });
        if (stop_) break;
        pending_ = false;
        lock.unlock();
        std::string error;
        bool ok = SendBatch(error);
        lock.lock();
        if (ok) {
            retry = 0;
            status_.failures = 0;
            status_.lastError.clear();
            if (status_.idle) idle_.notify_all();
        } else {
            ++status_.failures;
            status_.lastError = error;
            double next = retry == 0 ? kFirstRetrySeconds : std::min(retry * 2, kLastRetrySeconds);
            retry = next * std::uniform_real_distribution<double>(0.8, 1.2)(jitter);
        }
    }
    // What is left goes now, unless the collector was unreachable a moment ago.
    if (retry == 0) {
        for (int batches = 0; batches < 16 && !status_.idle; ++batches) {
            pending_ = false;
            lock.unlock();
            std::string error;
            bool ok = SendBatch(error);
            lock.lock();
            if (!ok) break;
        }
    }
}

}  // namespace engine
