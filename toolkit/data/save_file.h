// toolkit/data/save_file.h — the file operations of the savers (internal).
//
// A save never writes over the only copy: AtomicFile (the engine's, reworded) writes a temporary file next to the
// target, flushes it to the disk and renames it over the target, so a crash or a full disk
// leaves either the old file or the new one, whole; a temporary file a killed run left behind
// is removed by the next save or load of that file (RemoveStaleTemporaries). Every failure raises DataError naming the
// path and the system's reason. Owns no state; POSIX file calls.
#pragma once

#include "engine/services/files.h"

#include <optional>
#include <string>
#include <string_view>

namespace toolkit::detail {

// A new version of one file, built in a temporary file in the same folder: the engine's
// AtomicFile, with its failures raised as DataError in the savers' own words.
class AtomicFile {
public:
    // Creates the temporary file for `path`. Throws DataError when it cannot be created.
    explicit AtomicFile(std::string path);

    // Appends bytes to the temporary file. Throws DataError on a write error (a full disk).
    void Write(std::string_view bytes);
    // Flushes the temporary file to the disk, closes it and renames it over the target.
    void Commit();

private:
    std::string path_;
    std::optional<engine::AtomicFile> file_;
};

// Removes the temporary files that AtomicFile left beside `path` in runs that were killed
// mid-save: names "<file name>.tmp-<pid>-<n>" (digits only) whose process no longer exists.
// Files of live processes, other names and anything but regular files stay; failures are
// ignored (the next save or load tries again).
void RemoveStaleTemporaries(const std::string& path);

// True when something other than a folder exists at `path` (a file to load or delete).
bool FileExists(const std::string& path);
// The whole content of the file. Throws DataError when it cannot be opened or read.
std::string ReadWholeFile(const std::string& path);
// Removes the file. Throws DataError when that fails.
void RemoveFile(const std::string& path);

}  // namespace toolkit::detail
