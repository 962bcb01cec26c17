// toolkit/data/save_file.cpp — atomic replacement of save files, reading and removal.
#include "toolkit/data/save_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/services/files.h"
#include "toolkit/data/data.h"

namespace toolkit::detail {

namespace {
// Wraps the engine's file writing and the standard file calls so that their failures reach the
// savers as DataError with the path in the message. A save constructs an AtomicFile, writes to it
// and then commits; each of these steps passes engine errors through Raise, which picks the
// wording by the step that failed.
std::string Reason(int error) { return std::strerror(error); }
}  // namespace

void RemoveStaleTemporaries(const std::string& path) { engine::RemoveStaleTemporaryFiles(path); }

namespace {
// Rewords a failure of the engine's AtomicFile as the savers report it.
[[noreturn]] void Raise(const engine::FileWriteError& e, const std::string& path) {
    using Step = engine::FileWriteError::Step;
    if (e.step == Step::Create) throw DataError("cannot create a file beside '" + path + "': " + Reason(e.error));
    throw DataError(std::string("cannot ") + (e.step == Step::Replace ? "replace" : "write") + " '" + path + "': " + Reason(e.error));
}
}  // namespace

AtomicFile::AtomicFile(std::string path) : path_(std::move(path)) {
    try {
        // Built in the body and not in the initializer list so that a failure can be caught and
        // reworded; the optional makes this late construction possible. The parameter has been
        // moved from, so path_ is used.
        file_.emplace(path_);
    } catch (const engine::FileWriteError& e) {
        Raise(e, path_);
    }
}

void AtomicFile::Write(std::string_view bytes) {
    try {
        file_->Write(bytes);
    } catch (const engine::FileWriteError& e) {
        Raise(e, path_);
    }
}

// The last call of a save: until it succeeds, the target has not been replaced.
void AtomicFile::Commit() {
    try {
        file_->Commit();
    } catch (const engine::FileWriteError& e) {
        Raise(e, path_);
    }
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    // The error_code overload reports a missing path through the status instead of throwing.
    const auto st = std::filesystem::status(path, ec);
    return std::filesystem::exists(st) && !std::filesystem::is_directory(st);
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // Saved first, since building the message may allocate and change errno.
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
    // A missing file sets no error, so removing it counts as success.
    std::filesystem::remove(path, ec);
    if (ec) throw DataError("cannot delete '" + path + "': " + ec.message());
}

}  // namespace toolkit::detail
