// toolkit/data/save_file.cpp — atomic replacement of save files, reading and removal.
#include "toolkit/data/save_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/services/files.h"
#include "toolkit/data/data.h"

namespace toolkit::detail {

namespace {

std::string Reason(int error) { return std::strerror(error); }

std::string Folder(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

void RemoveStaleTemporaries(const std::string& path) { engine::RemoveStaleTemporaryFiles(path); }

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    // A name of its own per writer, so two saves at once never write into one temporary file.
    static std::atomic<unsigned> counter{0};
    temp_ = path_ + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        throw DataError("cannot create a file beside '" + path_ + "': " + Reason(error));
    }
}

AtomicFile::~AtomicFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!committed_) ::unlink(temp_.c_str());
}

void AtomicFile::Fail(const char* action, int error) const {
    throw DataError(std::string("cannot ") + action + " '" + path_ + "': " + Reason(error));
}

void AtomicFile::Write(std::string_view bytes) {
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            Fail("write", errno);
        }
        p += n;
        left -= static_cast<std::size_t>(n);
    }
}

void AtomicFile::Commit() {
    if (::fsync(fd_) != 0) Fail("write", errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) Fail("write", errno);
    if (::rename(temp_.c_str(), path_.c_str()) != 0) Fail("replace", errno);
    committed_ = true;
    // Make the rename itself durable; a failure here leaves a complete file either way.
    const int dir = ::open(Folder(path_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    const auto st = std::filesystem::status(path, ec);
    return std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        throw DataError("cannot open '" + path + "' for reading: " + Reason(error));
    }
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw DataError("cannot read '" + path + "'");
    return std::move(text).str();
}

void RemoveFile(const std::string& path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
    if (ec) throw DataError("cannot delete '" + path + "': " + ec.message());
}

}  // namespace toolkit::detail
