/*
 * Reads files under a size cap, replaces them whole, and guards the data folder they live in.
 * AtomicFile carries a write from a temporary file through flush and close to the rename; an error
 * on the way goes through one exit that removes the temporary file and throws. WriteFileAtomically
 * runs that sequence for a single text. DataFolder keeps a descriptor open as its lock and
 * remembers the folder's identity for later checks. Temporary names carry the process id, which
 * lets a later run tell abandoned files from those of a live process.
 */
#include "engine/services/files.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

// The static is built on first use and handed out by reference, so a swapped entry affects later
// calls throughout the process: Commit and FlushFolderOf here, and the settings store's move of a
// damaged file.
FilePlacementCalls& PlacementCalls() {
    static FilePlacementCalls calls{::fsync, ::rename};
    return calls;
}

namespace {
std::string Reason(int error) { return std::strerror(error); }

// A bare name such as "a.json" has no parent path, so the current folder is flushed instead.
// Errors are dropped because the rename has already happened and the new file is in place.
void FlushFolderOf(const std::string& path) {
    fs::path p(path);
    fs::path folder = p.has_parent_path() ? p.parent_path() : fs::path(".");
    int dirFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        (void)PlacementCalls().fsync(dirFd);
        ::close(dirFd);
    }
}
}  // namespace

// A file of exactly maxBytes is accepted. Refusals before the read loop leave `text` as it was; a
// failure inside the loop can leave part of the file in it, so callers must go by the return
// value.
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& problem) {
    // O_NONBLOCK: opening a FIFO must not wait for a writer; the file type is checked on the
    // opened file itself, so it cannot change between the check and the read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        // errno is copied before anything else runs, since building the message or closing a
        // descriptor may change it.
        int error = errno;
        problem = error == ENOENT ? "does not exist" : "cannot be read (" + Reason(error) + ")";
        return false;
    }
    struct stat st {};
    // `st` starts zeroed, so when fstat itself fails the folder test below is false and the
    // general wording is used.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        bool folder = S_ISDIR(st.st_mode);
        ::close(fd);
        problem = folder ? "is not a regular file (it is a folder)" : "is not a regular file";
        return false;
    }
    if (static_cast<unsigned long long>(st.st_size) > maxBytes) {
        ::close(fd);
        problem = "has more than " + std::to_string(maxBytes) + " bytes";
        return false;
    }
    text.clear();
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int error = errno;
            ::close(fd);
            problem = "cannot be read (" + Reason(error) + ")";
            return false;
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // The size from fstat is only a first filter. With a cap of 100, a file of 80 bytes that
        // grows to 120 passes that filter and is refused here.
        if (text.size() > maxBytes) {  // it grew while being read
            ::close(fd);
            problem = "has more than " + std::to_string(maxBytes) + " bytes";
            return false;
        }
    }
    ::close(fd);
    return true;
}

// Compares whole path components, not characters: /data/save2 is not inside /data/save, because
// "save2" differs from "save". A path that cannot be resolved falls back to a purely textual
// clean-up of its dots.
bool ResolvesInside(const std::string& file, const std::string& folder, std::string& real) {
    std::error_code ec;
    fs::path f = fs::weakly_canonical(file, ec);
    if (ec) f = fs::path(file).lexically_normal();
    fs::path d = fs::weakly_canonical(folder, ec);
    if (ec) d = fs::path(folder).lexically_normal();
    real = f.string();
    auto fi = f.begin();
    for (auto di = d.begin(); di != d.end(); ++di, ++fi) {
        if (di->empty()) continue;  // a trailing separator
        if (fi == f.end() || *fi != *di) return false;
    }
    return true;
}

// The counter is shared by every path and is atomic, so threads writing the same target get
// different names: process 4321 might get save.json.tmp-4321-1, then save.json.tmp-4321-2.
std::string TemporaryPathFor(const std::string& path) {
    static std::atomic<unsigned> counter{0};
    return path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(++counter);
}

namespace {
// The pid of "<prefix><pid>-<n>" (both digits only), or 0 when `name` is not such a name.
pid_t TemporaryOwner(const std::string& name, const std::string& prefix) {
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const auto dash = rest.find('-');
    // Both numbers must be present, and the pid may have at most 9 digits, so the conversion below
    // stays under 1,000,000,000 and fits a pid_t. For "4321-7" the dash is at 4 and the result is
    // 4321; "-7" and "4321-" give 0.
    if (dash == 0 || dash == std::string::npos || dash + 1 == rest.size() || dash > 9) return 0;
    for (std::size_t i = 0; i < rest.size(); ++i)
        if (i != dash && (rest[i] < '0' || rest[i] > '9')) return 0;
    return static_cast<pid_t>(std::stol(rest.substr(0, dash)));
}
}  // namespace

void RemoveStaleTemporaryFiles(const std::string& path) {
    fs::path target(path);
    fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    const std::string prefix = target.filename().string() + ".tmp-";
    std::error_code ec;
    // Errors go to `ec` instead of being thrown; a folder that cannot be listed simply ends the
    // loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = TemporaryOwner(it->path().filename().string(), prefix);
        // This process's own files are passed over because another AtomicFile may still be writing
        // one.
        if (owner <= 0 || owner == ::getpid()) continue;
        // Signal 0 delivers nothing and only tests whether the process exists. ESRCH alone proves
        // it is gone; EPERM, for one, means it runs under another user.
        if (::kill(owner, 0) == 0 || errno != ESRCH) continue;  // alive, or not ours to judge
        std::error_code kind;
        if (it->is_symlink(kind) || !it->is_regular_file(kind)) continue;
        ::unlink(it->path().c_str());
    }
}

// path_ is declared before tmp_, so it already holds the moved string when the temporary name is
// derived from it. O_EXCL refuses an existing file or link at that name instead of writing into
// it.
AtomicFile::AtomicFile(std::string path) : path_(std::move(path)), tmp_(TemporaryPathFor(path_)) {
    fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        const int error = errno;
        tmp_.clear();
        throw FileWriteError("cannot write " + path_ + " (" + Reason(error) + ")", FileWriteError::Step::Create, error);
    }
}

// After a successful Commit, fd_ is -1 and tmp_ is empty, so nothing is closed or removed here.
AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
}

// Takes the error number by value because the close and unlink below may overwrite errno. It
// leaves fd_ at -1, so a later Write or Commit on the same object fails with EBADF.
void AtomicFile::Fail(FileWriteError::Step step, int error) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlink(tmp_.c_str());
    tmp_.clear();
    std::string reason = Reason(error);
    if (error == ENOSPC || error == EFBIG || error == EDQUOT) reason += "; the disk is full";
    const char* what = step == FileWriteError::Step::Replace ? "cannot replace"
                       : step == FileWriteError::Step::Flush ? "cannot flush"
                                                             : "cannot write";
    // Say what stayed at the target: the old file, or nothing that could be kept.
    struct stat st {};
    const char* kept = ::lstat(path_.c_str(), &st) != 0 ? "; nothing was saved"
                       : S_ISREG(st.st_mode)            ? "; the old file is unchanged"
                       : S_ISDIR(st.st_mode)            ? "; it is a folder, not a file, so nothing was saved"
                                                        : "; it is not a regular file, so nothing was saved";
    throw FileWriteError(what + (" " + path_) + " (" + reason + ")" + kept, step, error);
}

// write may accept only part of the data, so the loop advances by what was taken: of 100 bytes, an
// answer of 60 leaves 40 for the next turn. Empty data writes nothing.
void AtomicFile::Write(std::string_view data) {
    if (fd_ < 0) Fail(FileWriteError::Step::Write, EBADF);
    const char* p = data.data();
    std::size_t left = data.size();
    while (left > 0) {
        ssize_t n = ::write(fd_, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) Fail(FileWriteError::Step::Write, errno);
        // Zero progress is treated as a full disk; retrying could loop forever.
        if (n == 0) Fail(FileWriteError::Step::Write, ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::Commit() {
    if (fd_ < 0) Fail(FileWriteError::Step::Flush, EBADF);
    // The data reaches the disk before the rename makes it the file: a crash in between leaves
    // the old file, never a new name over unwritten data.
    if (PlacementCalls().fsync(fd_) != 0) Fail(FileWriteError::Step::Flush, errno);
    int fd = fd_;
    // Given up before the close, so that Fail cannot close the same number again, which by then
    // might belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) Fail(FileWriteError::Step::Flush, errno);
    if (PlacementCalls().rename(tmp_.c_str(), path_.c_str()) != 0) Fail(FileWriteError::Step::Replace, errno);
    // The temporary name no longer exists after the rename; clearing it keeps the destructor from
    // unlinking it.
    tmp_.clear();
    // Make the rename itself durable: flush the folder entry too (best effort).
    FlushFolderOf(path_);
}

void WriteFileAtomically(const std::string& path, const std::string& text) {
    AtomicFile f(path);
    f.Write(text);
    f.Commit();
}

// Works on local descriptors and stores them only at the end, so a failed call leaves an earlier
// lock and identity in place.
DataFolder::Status DataFolder::Open(const std::string& dir, std::string& problem) {
    std::error_code ec;
    // Follows links, so a link to a folder is accepted.
    fs::file_status st = fs::status(dir, ec);
    if (fs::exists(st) && !fs::is_directory(st)) {
        problem = "the data folder " + dir + " is not a folder";
        return Status::Unusable;
    }
    fs::create_directories(dir, ec);
    if (ec) {
        problem = "cannot create the data folder " + dir + " (" + ec.message() + ")";
        return Status::Unusable;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        int error = errno;
        problem = "the data folder " + dir + (error == ENOTDIR ? " is not a folder" : " cannot be opened (" + Reason(error) + ")");
        return Status::Unusable;
    }
    // A file made and removed again shows a folder that cannot be written before play starts.
    std::string probe = TemporaryPathFor((fs::path(dir) / ".write-check").string());
    int p = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (p < 0) {
        int error = errno;
        ::close(fd);
        problem = "cannot write in the data folder " + dir + " (" + Reason(error) + ")";
        return Status::Unusable;
    }
    ::close(p);
    ::unlink(probe.c_str());
    // The lock belongs to this open descriptor and lasts until it is closed. LOCK_NB makes a
    // folder held elsewhere answer at once with EWOULDBLOCK instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK) {
            problem = "the data folder " + dir + " is in use by another game; close it or use another --data-dir";
            return Status::InUse;
        }
        problem = "cannot lock the data folder " + dir + " (" + Reason(error) + ")";
        return Status::Unusable;
    }
    struct stat identity {};
    if (::fstat(fd, &identity) != 0) {
        int error = errno;
        ::close(fd);
        problem = "the data folder " + dir + " cannot be opened (" + Reason(error) + ")";
        return Status::Unusable;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
    dir_ = dir;
    device_ = identity.st_dev;
    inode_ = identity.st_ino;
    return Status::Ready;
}

// Compares device and inode because a new folder at the same path has the same name but another
// identity. The open descriptor keeps the old inode number from being reused meanwhile. Without a
// successful Open there is nothing to compare, and the check passes.
void DataFolder::CheckStillInPlace() const {
    if (fd_ < 0) return;
    struct stat st {};
    if (::stat(dir_.c_str(), &st) == 0 && st.st_dev == device_ && st.st_ino == inode_) return;
    throw std::runtime_error("the data folder " + dir_ +
                             " was deleted or replaced while the game ran; stopping without saving, so that no other "
                             "game's progress there is overwritten");
}

DataFolder::~DataFolder() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace engine
