// engine/services/files.h — reading and writing files so that no data is ever lost.
//
// Reads take regular files only, up to a size cap, and never block (a FIFO or a device is
// refused, not opened for reading). Writes go to a temporary file beside the target, with a
// name unique to the process, every write and the close checked, then renamed over the target:
// a failed write (a full disk, say) leaves the old file as it was. DataFolder checks at start
// that a data folder can be written, and holds an advisory lock on it so that a second game on
// the same folder is refused; it also tells when the folder at its path is no longer the one
// locked. Its one global is the table of placement calls (PlacementCalls), which tests swap;
// depends on the standard library and POSIX.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// Reads the regular file at `path` whole; false with `problem` set ("does not exist", "is not
// a regular file (it is a folder)", "is not a regular file", "has more than N bytes", "cannot
// be read (...)").
bool ReadRegularFile(const std::string& path, std::size_t maxBytes, std::string& text, std::string& problem);

// True when `file`, with every symbolic link resolved, lies inside `folder` (links resolved
// too); `real` receives the resolved path of `file`.
bool ResolvesInside(const std::string& file, const std::string& folder, std::string& real);

// A name for a temporary file beside `path`, unique to this process and call
// ("<path>.tmp-<pid>-<n>").
std::string TemporaryPathFor(const std::string& path);

// Removes the temporary files beside `path` left by processes that have ended (a crash mid
// write): regular files named "<file name>.tmp-<pid>-<n>" (digits only) whose process no longer
// exists. Files of live processes, other names, folders and links stay; failures are ignored
// (the next call tries again).
void RemoveStaleTemporaryFiles(const std::string& path);

// The calls that put a written file in place: the flush of its data to the disk and the
// rename over the target. The system's own by default; a test may swap them to record their
// order or make one of them fail, and must put them back.
struct FilePlacementCalls {
    int (*fsync)(int fd);
    int (*rename)(const char* from, const char* to);
};
FilePlacementCalls& PlacementCalls();

// A failure of an AtomicFile: which step failed and the system's error number, so that a caller
// can word its own message; what() is the engine's own wording.
struct FileWriteError : std::runtime_error {
    enum class Step { Create, Write, Flush, Replace };
    FileWriteError(const std::string& message, Step step, int error) : std::runtime_error(message), step(step), error(error) {}
    Step step;
    int error;  // errno
};

// A file written in pieces and put in place whole: Commit renames it over the target; a file
// that is never committed is removed, and the target keeps its old contents.
class AtomicFile {
public:
    // Creates the temporary file; throws FileWriteError naming the reason.
    explicit AtomicFile(std::string path);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    // Appends `data`; throws FileWriteError on failure (the target stays untouched).
    void Write(std::string_view data);
    // Flushes, closes and renames over the target; throws FileWriteError on failure.
    void Commit();
    const std::string& path() const { return path_; }

private:
    [[noreturn]] void Fail(FileWriteError::Step step, int error);
    std::string path_, tmp_;
    int fd_ = -1;
};

// Writes `text` to `path` through an AtomicFile. Throws std::runtime_error on failure (the old
// file is then untouched).
void WriteFileAtomically(const std::string& path, const std::string& text);

// The data folder of a run, locked for as long as this object lives.
class DataFolder {
public:
    enum class Status { Ready, InUse, Unusable };
    // Creates `dir` when missing, checks that files can be made in it, and takes the lock.
    // On failure `problem` says why: in use by another game, or the reason it cannot be
    // written (permission, not a folder, read-only file system).
    Status Open(const std::string& dir, std::string& problem);
    DataFolder() = default;
    ~DataFolder();
    DataFolder(const DataFolder&) = delete;
    DataFolder& operator=(const DataFolder&) = delete;
    // Throws std::runtime_error when the folder at the path is no longer the one locked (it was
    // deleted, or moved and another put in its place): writing there could overwrite another
    // game's progress.
    void CheckStillInPlace() const;

private:
    int fd_ = -1;
    std::string dir_;
    unsigned long long device_ = 0, inode_ = 0;  // the locked folder's identity
};

}  // namespace engine
