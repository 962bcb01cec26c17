// toolkit/data/savers.cpp — the untyped work of JsonSaver and BinarySaver.
#include "toolkit/data/savers.h"

#include <cerrno>
#include <cstring>
#include <exception>
#include <fstream>

#include "engine/core/engine.h"
#include "toolkit/data/save_file.h"

namespace toolkit::detail {

namespace {

// Carries out saves and loads for both formats, using an engine for paths and error logs. The
// engine is the one bound to the current thread by a SaverEngineScope, or the current engine when
// none is bound. Each save or load first clears stale temporary files; loads then return false if
// there is no file. Failures in converting the data are logged and rethrown, so the caller still
// sees the original exception.
thread_local engine::Engine* boundEngine = nullptr;

void LogError(const std::string& text) { SaverEngine().log().Write(engine::LogLevel::Error, text); }

}  // namespace

engine::Engine& SaverEngine() { return boundEngine != nullptr ? *boundEngine : engine::Engine::Current(); }

// Remembers the earlier binding so that scopes can nest; they must end in reverse order on the
// same thread. A null engine restores the fallback to Engine::Current() while the scope lasts.
SaverEngineScope::SaverEngineScope(engine::Engine* engine) : previous_(boundEngine) { boundEngine = engine; }
SaverEngineScope::~SaverEngineScope() { boundEngine = previous_; }

void SaveFileClaims::Claim(std::type_index owner, const std::string& className, const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        const auto held = holders_.find(path);
        if (held == holders_.end() || held->second.owner == owner) continue;
        const std::string text = "DataController cannot keep the data class \"" + className + "\" in '" + path + "': the data class \"" +
                                 held->second.className +
                                 "\" is kept there. Give one of them its own file: static constexpr const char* "
                                 "SaveFileName = \"<name>\";";
        LogError(text);
        throw DataError(text);
    }
    for (auto it = holders_.begin(); it != holders_.end();) {
        if (it->second.owner == owner) it = holders_.erase(it);
        else ++it;
    }
    for (const std::string& path : paths) holders_.insert_or_assign(path, Holder{owner, className});
}

std::string PersistentFilePath(const std::string& suffix) { return SaverEngine().application().persistentDataPath + suffix; }

std::string ChoosePath(const std::string& editorPath, const std::string& buildPath) {
    return SaverEngine().application().isEditor ? editorPath : buildPath;
}

void NullData() { throw DataError("Data cannot be null"); }

void JsonSave(const ClassInfo& info, const void* data, const std::string& path) {
    RemoveStaleTemporaries(path);
    std::string text;
    try {
        // The whole text is made before any file is created, so data that cannot be written as
        // JSON never touches the disk.
        text = WriteJsonText(info, data);
    } catch (const std::exception& e) {
        LogError(std::string("Serialization failed due to: ") + e.what());
        throw;
    }
    try {
        AtomicFile file(path);
        file.Write(text);
        // Reached only if the write succeeded; otherwise the old save stays in place.
        file.Commit();
    } catch (const std::exception& e) {
        LogError(std::string("File save failed due to: ") + e.what());
        throw;
    }
}

// False means only that there is no file, and data is then untouched. A file that exists but
// cannot be read or parsed throws.
bool JsonLoad(const ClassInfo& info, void* data, const std::string& path) {
    RemoveStaleTemporaries(path);
    if (!FileExists(path)) return false;
    std::string text;
    try {
        text = ReadWholeFile(path);
    } catch (const std::exception& e) {
        LogError("Couldn't read data from " + path + " due to: " + e.what());
        throw;
    }
    try {
        ReadJsonText(info, data, text);
    } catch (const std::exception& e) {
        LogError(std::string("Deserialization failed due to: ") + e.what());
        throw;
    }
    return true;
}

void BinarySave(const ClassInfo& info, const void* data, const std::string& path) {
    RemoveStaleTemporaries(path);
    AtomicFile file(path);  // an open error reaches the caller without a log line
    try {
        // The record is completed in memory first, so a conversion failure happens before any byte
        // is written or the target replaced.
        std::string record;
        WriteBinaryRecord(info, data, record);
        file.Write(record);
        file.Commit();
    } catch (const std::exception& e) {
        LogError(std::string("Serialization failed due to: ") + e.what());
        throw;
    }
}

bool BinaryLoad(const ClassInfo& info, void* data, const std::string& path) {
    RemoveStaleTemporaries(path);
    if (!FileExists(path)) return false;
    // Unlike JsonLoad, this reads the record straight from the stream, and a failure to open it is
    // thrown without a log line.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        const int error = errno;
        throw DataError("cannot open '" + path + "' for reading: " + std::strerror(error));
    }
    try {
        ReadBinaryRecord(info, data, in);
    } catch (const std::exception& e) {
        LogError(std::string("Deserialization failed due to: ") + e.what());
        throw;
    }
    return true;
}

void DeleteSaveFile(const std::string& path) {
    // Deleting a save that does not exist does nothing, and a folder at that path is left alone.
    if (FileExists(path)) RemoveFile(path);
}

}  // namespace toolkit::detail
