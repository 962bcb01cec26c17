/*
 * Turns each gameplay call into a record, appends it as a JSON line to an outbox file and passes
 * it to the listeners. Record is the common path: it stamps the time, asks for the level facts,
 * then calls the virtual Write. FileAnalyticsClient's Write opens, checks, appends to and closes
 * the file on each call, then tells the sender how far the file now reaches. Failures to write are
 * kept in lastError_ and logged at most once, so the game goes on. ReadAnalyticsFile does the
 * reverse and shares the call names with the writer.
 */
#include "engine/services/analytics_client.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "engine/core/build_info.h"
#include "engine/core/engine.h"
#include "engine/services/analytics_sender.h"

namespace engine {

// These strings are the file format: Write stores them and ReadAnalyticsFile matches against them,
// so a changed name makes older lines unreadable to it.
const char* AnalyticsCallName(AnalyticsCall c) {
    switch (c) {
        case AnalyticsCall::LevelStarted: return "level_started";
        case AnalyticsCall::LevelCompleted: return "level_completed";
        case AnalyticsCall::LevelFailed: return "level_failed";
        case AnalyticsCall::Event: return "event";
    }
    return "?";
}

void AnalyticsClient::Record(AnalyticsCall c, int level, const std::string& name) {
    // Without a current engine the time is 0.
    AnalyticsRecord r{c, level, name, Engine::HasCurrent() ? Engine::Current().clock().time : 0.0};
    // The callback may have filled one value before returning false, so both go back to -1 and
    // Write leaves them out.
    if ((c == AnalyticsCall::LevelCompleted || c == AnalyticsCall::LevelFailed) && facts_ && !facts_(c, r.moves, r.fewest))
        r.moves = r.fewest = -1;
    Write(r);
    if (keep_) records_.push_back(r);
    listeners_.Notify(r);
}

void AnalyticsClient::SetListener(std::function<void(const AnalyticsRecord&)> l) {
    // Only the listener set through this method is replaced; those from AddListener stay. An empty
    // function just removes it and puts the stored id back to 0.
    listeners_.Remove(setListener_);
    setListener_ = l ? listeners_.Add(std::move(l)) : 0;
}

std::string UtcTimestamp() {
    auto now = std::chrono::system_clock::now();
    std::time_t secs = std::chrono::system_clock::to_time_t(now);
    // The remainder is the part of the second that the time_t drops: 1500 ms since the epoch gives
    // second 1 and 500 ms.
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
    std::tm utc{};
    gmtime_r(&secs, &utc);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour,
                  utc.tm_min, utc.tm_sec, static_cast<int>(ms));
    return buf;
}

namespace {
// 64 random bits as 16 hex digits.
std::string RandomHex64() {
    std::random_device rd;
    // The clock and the process id are mixed in, so ids do not rest on random_device alone.
    std::uint64_t bits = (static_cast<std::uint64_t>(rd()) << 32) ^ rd() ^
                         static_cast<std::uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()) ^
                         (static_cast<std::uint64_t>(::getpid()) << 16);
    char buf[17];
    // Zero padding keeps the width at 16 digits, which the 32-digit check on a stored install id
    // depends on.
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(bits));
    return buf;
}

bool IsHex(const std::string& s, std::size_t size) {
    return s.size() == size && s.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// The install id kept in `path` (32 hex digits), made once at the first run. When the file
// cannot be read or made, the id lives for this run only.
std::string InstallId(const std::string& dir, const std::string& path) {
    // O_NONBLOCK keeps a named pipe in the file's place from hanging the start.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd >= 0) {
        char buf[33] = {};
        // Only the 32 digits are read, so the newline written after them does not matter. A
        // shorter file fails IsHex and gets a new id.
        ssize_t n = ::read(fd, buf, 32);
        ::close(fd);
        std::string id(buf, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (IsHex(id, 32)) return id;
    }
    std::string id = RandomHex64() + RandomHex64();
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    // A damaged id file is replaced; a link or anything not a file in its place is left alone.
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    // O_EXCL makes this fail if anything still stands at the path, so nothing existing is
    // overwritten and the new id serves this run only.
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) {
        std::string text = id + "\n";
        [[maybe_unused]] ssize_t n = ::write(fd, text.data(), text.size());
        ::close(fd);
    }
    return id;
}
}  // namespace

FileAnalyticsClient::FileAnalyticsClient(std::string dir) : dir_(std::move(dir)), session_(RandomHex64()) {
    path_ = (std::filesystem::path(dir_) / "analytics.jsonl").string();
    install_ = InstallId(dir_, (std::filesystem::path(dir_) / "analytics-install").string());
    // A problem found now is said by the caller, once, at start.
    warned_ = !Problem().empty();
}

// Defined here because the header only forward-declares AnalyticsSender, and unique_ptr needs the
// complete type to delete it.
FileAnalyticsClient::~FileAnalyticsClient() = default;

void FileAnalyticsClient::SendTo(const std::string& url, bool sending) {
    // The old sender goes first: its destructor joins its thread, so two threads never work on the
    // same cursor file. This can block while a last post finishes.
    sender_.reset();
    sender_ = std::make_unique<AnalyticsSender>(url, path_, (std::filesystem::path(dir_) / "analytics.sent").string(), sending);
}

void FileAnalyticsClient::SetSending(bool on) {
    if (sender_) sender_->SetEnabled(on);
}

std::string FileAnalyticsClient::Problem() const {
    struct stat st {};
    // lstat looks at the link itself, not its target. A missing file is no problem, since Write
    // creates it.
    if (::lstat(path_.c_str(), &st) != 0) return "";
    if (S_ISLNK(st.st_mode))
        return path_ + " is a symbolic link: analytics calls are not written (put a plain file or nothing in its place)";
    if (S_ISDIR(st.st_mode)) return path_ + " is a folder, not a file: analytics calls are not written (move it away)";
    if (!S_ISREG(st.st_mode)) return path_ + " is not a regular file: analytics calls are not written (move it away)";
    return "";
}

void FileAnalyticsClient::Write(const AnalyticsRecord& r) {
    nlohmann::json j;
    j["call"] = AnalyticsCallName(r.call);
    j["level"] = r.level;
    if (r.call == AnalyticsCall::Event) j["name"] = r.name;
    j["t"] = r.time;
    j["time"] = UtcTimestamp();
    j["session"] = session_;
    // The number goes up before the write is tried, so a dropped line leaves a gap in the ids but
    // no id is used twice in a session.
    j["id"] = session_ + "-" + std::to_string(++lines_);
    j["install"] = install_;
    j["build"] = std::string(BuildId());
    if (r.moves >= 0) j["moves"] = r.moves;
    if (r.fewest >= 0) j["fewest"] = r.fewest;
    // dump() without indentation escapes newlines inside strings, so a record takes exactly one
    // line whatever the event name holds.
    std::string line = j.dump() + "\n";

    auto fail = [&](const std::string& why) {
        lastError_ = why;
        // Said once per run: the game plays on without its analytics lines.
        if (!warned_ && Engine::HasCurrent()) Debug::LogWarning("Analytics file " + path_ + ": " + why + "; analytics calls are dropped.");
        warned_ = true;
    };
    std::error_code ec;
    // An error here is ignored, because the open below then fails and reports the reason.
    std::filesystem::create_directories(dir_, ec);
    // Never through a symbolic link: a link in the file's place could make the game append to
    // (or create) a file elsewhere.
    int fd = ::open(path_.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW, 0644);
    if (fd < 0 && errno == ELOOP) return fail("is a symbolic link, which is not followed");
    if (fd < 0) return fail(std::string("cannot open (") + std::strerror(errno) + ")");
    struct stat st {};
    // Checks the descriptor that is already open, so the answer holds for the very file that gets
    // the line.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return fail("not a regular file");
    }
    // A line torn by an earlier full disk or crash is left alone; this one starts on a fresh line.
    if (st.st_size > 0) {
        char last = '\n';
        // With a size of 100 this reads byte 99. The added newline closes the torn piece off as a
        // line of its own, which readers skip as invalid JSON. If the read fails, last stays '\n'
        // and nothing is added.
        if (::pread(fd, &last, 1, st.st_size - 1) == 1 && last != '\n') line.insert(line.begin(), '\n');
    }
    ssize_t n;
    do n = ::write(fd, line.data(), line.size());
    while (n < 0 && errno == EINTR);
    if (n != static_cast<ssize_t>(line.size())) {
        // Taken before ftruncate and close can change errno. A short write sets no errno, so it is
        // reported as a full disk.
        int error = n < 0 ? errno : ENOSPC;
        // Whole or not at all: cut a short write back to where the line began.
        if (n > 0) {
            // st_size dates from before the write: if 120 of 200 bytes reached a file of 1000, it
            // is cut from 1120 back to 1000.
            [[maybe_unused]] int cut = ::ftruncate(fd, st.st_size);
        }
        ::close(fd);
        return fail(std::string("cannot append a line (") + std::strerror(error) + ")");
    }
    if (::close(fd) != 0) return fail(std::string("cannot close (") + std::strerror(errno) + ")");
    lastError_.clear();
    // The end of this line in the file, with any added newline counted: 1000 + 200 gives 1200.
    // While sending is off, the sender skips everything up to this offset.
    if (sender_) sender_->Appended(static_cast<std::uint64_t>(st.st_size) + line.size());
}

std::vector<AnalyticsLine> ReadAnalyticsFile(const std::string& path) {
    std::vector<AnalyticsLine> out;
    std::ifstream in(path, std::ios::binary);
    // A file that cannot be opened reads as empty text and so gives an empty result, not an error.
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) break;  // a torn last line: no newline yet
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // With exceptions off, bad JSON comes back as a discarded value, so one damaged line costs
        // only itself.
        nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        // A line needs a string call and a whole-number level to count; a level written as 3.0 is
        // skipped.
        if (j.is_discarded() || !j.is_object() || !j.contains("call") || !j["call"].is_string() || !j.contains("level") ||
            !j["level"].is_number_integer())
            continue;
        AnalyticsLine l{};
        const std::string call = j["call"].get<std::string>();
        bool known = false;
        for (AnalyticsCall c :
             {AnalyticsCall::LevelStarted, AnalyticsCall::LevelCompleted, AnalyticsCall::LevelFailed, AnalyticsCall::Event})
            if (call == AnalyticsCallName(c)) {
                l.record.call = c;
                known = true;
            }
        if (!known) continue;
        l.record.level = j["level"].get<int>();
        // The remaining fields are optional: one that is absent or of the wrong type keeps its
        // default, so moves and fewest stay -1.
        if (j.contains("name") && j["name"].is_string()) l.record.name = j["name"].get<std::string>();
        if (j.contains("t") && j["t"].is_number()) l.record.time = j["t"].get<double>();
        if (j.contains("time") && j["time"].is_string()) l.wallTime = j["time"].get<std::string>();
        if (j.contains("session") && j["session"].is_string()) l.session = j["session"].get<std::string>();
        for (auto [key, field] : {std::pair{"id", &l.id}, std::pair{"install", &l.install}, std::pair{"build", &l.build}})
            if (j.contains(key) && j[key].is_string()) *field = j[key].get<std::string>();
        if (j.contains("moves") && j["moves"].is_number_integer()) l.record.moves = j["moves"].get<int>();
        if (j.contains("fewest") && j["fewest"].is_number_integer()) l.record.fewest = j["fewest"].get<int>();
        out.push_back(l);
    }
    return out;
}

}  // namespace engine
