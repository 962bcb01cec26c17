// toolkit/data/savers.h — the savers of the data controller: one data object in one file,
// as JSON text (JsonSaver) or as a binary object record (BinarySaver).
//
// Paths: inside the editor "Assets/data.json" / "Assets/data.bin" (relative to the working
// folder); in a built game the persistent data directory followed by "/data.json" /
// "/data.bin", fixed when the saver is made. A data class that declares
//     static constexpr const char* SaveFileName = "settings";
// is kept in "settings.json" / "settings.bin" instead (same folders). Two data classes of one
// engine never share a file: the data controller refuses the second (see SaveFileClaims).
//
// Save writes the whole file anew through a temporary file in the same folder that is
// flushed and renamed over the old one, so a failed save (a full disk, a crash) leaves the
// old file as it was. The binary saver does so too, deliberately, instead of writing over the
// file in place: a save cut short must never leave a truncated record as the only copy.
// Stale temporary files of dead processes are removed by the next save or load. Load reads the file; without a file it makes a new object, gives it
// Init, saves it and returns it. Delete removes the file if there is one.
//
// Failures (each raises DataError, after the log line where there is one; errors level):
//   - Save with no data object: "Data cannot be null", nothing logged, nothing written;
//   - JSON conversion on save: "Serialization failed due to: " + message;
//   - JSON file write: "File save failed due to: " + message;
//   - binary record or binary file write: "Serialization failed due to: " + message;
//   - binary file open (save or load), delete: the error only, nothing logged;
//   - JSON file read: "Couldn't read data from " + path + " due to: " + message;
//   - JSON text or binary record that does not give a T: "Deserialization failed due to: "
//     + message.
//
// Savers log to, and read the application facts of, the engine of the calling thread, or of
// the engine that a SaverEngineScope binds to a worker thread (the data controller's worker
// threads use one, as the engine facades belong to the thread that made the engine).
// Depends on the engine's log and application facts, json_format.h, binary_format.h.
#pragma once

#include <concepts>
#include <map>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "toolkit/data/binary_format.h"
#include "toolkit/data/data.h"
#include "toolkit/data/data_fields.h"
#include "toolkit/data/json_format.h"

namespace engine {
class Engine;
}

namespace toolkit {

// A saved root data class: an IData with a field declaration and a parameterless constructor.
template <class T> concept SavedDataType = DataClassType<T> && std::derived_from<T, IData> && std::copy_constructible<T>;

namespace detail {

// Checks a data class for the data controller and names what is missing, in the order a
// newcomer meets it. A class without Init() is abstract, and would otherwise only fail with
// "is_default_constructible_v<T> evaluated to false".
template <class T>
constexpr bool CheckSavedDataType() {
    static_assert(std::is_class_v<T> && std::derived_from<T, IData>,
                  "A data class derives from toolkit::IData: struct MySave : toolkit::IData { ... };");
    static_assert(!std::is_abstract_v<T>,
                  "The data class has no Init(). Add `void Init() override { /* first-run values */ }`: "
                  "Load calls it on a new object when there is no save file yet (it is pure virtual in "
                  "toolkit::IData, and no other member may be left pure virtual).");
    static_assert(std::is_abstract_v<T> || std::is_default_constructible_v<T>,
                  "A data class needs a parameterless constructor: Load makes the object, then reads the "
                  "file into it.");
    static_assert(
        requires {
            { T::Fields() } -> std::convertible_to<DataFields<T>>;
        },
        "A data class declares its saved fields: static toolkit::DataFields<MySave> Fields() (see "
        "toolkit/data/data_fields.h).");
    static_assert(std::is_abstract_v<T> || std::copy_constructible<T>, "A data class must be copyable: Load returns it by value.");
    return true;
}

// The file name of T's save file without its extension: T::SaveFileName when T declares one,
// "data" otherwise.
template <class T>
std::string SaveFileNameOf() {
    if constexpr (requires { std::string(T::SaveFileName); }) {
        return std::string(T::SaveFileName);
    } else {
        return "data";
    }
}

// The save files that the data controllers of one engine use, and the data class of each (one
// per engine, in Engine::Local).
class SaveFileClaims {
public:
    // Records that data class `owner` (saved as `className`) keeps its data in `paths`, and
    // gives up the paths it held before (the first path names the file in use in the
    // messages). When another data class holds one of the paths it
    // changes nothing, logs (errors level) and raises DataError:
    //   "DataController cannot keep the data class \"<class>\" in '<path>': the data class
    //   \"<other>\" is kept there. Give one of them its own file: static constexpr const
    //   char* SaveFileName = \"<name>\";"
    void Claim(std::type_index owner, const std::string& className, const std::vector<std::string>& paths);

private:
    struct Holder {
        std::type_index owner;
        std::string className;
    };
    std::map<std::string, Holder> holders_;
};

// The engine whose log and application facts the savers use on this thread.
engine::Engine& SaverEngine();

// Binds the savers of the current thread to `engine` until the scope ends.
class SaverEngineScope {
public:
    explicit SaverEngineScope(engine::Engine* engine);
    ~SaverEngineScope();
    SaverEngineScope(const SaverEngineScope&) = delete;
    SaverEngineScope& operator=(const SaverEngineScope&) = delete;

private:
    engine::Engine* previous_;
};

// The persistent data directory followed by `suffix`.
std::string PersistentFilePath(const std::string& suffix);
// The editor path inside the editor, the build path otherwise.
std::string ChoosePath(const std::string& editorPath, const std::string& buildPath);

// The untyped work of the savers (see the failure list above).
void JsonSave(const ClassInfo& info, const void* data, const std::string& path);
bool JsonLoad(const ClassInfo& info, void* data, const std::string& path);  // false: no file
void BinarySave(const ClassInfo& info, const void* data, const std::string& path);
bool BinaryLoad(const ClassInfo& info, void* data, const std::string& path);  // false: no file
void DeleteSaveFile(const std::string& path);
[[noreturn]] void NullData();

}  // namespace detail

// ---- the saver interface ----

template <class T>
class ISaver {
public:
    virtual ~ISaver() = default;

    // The file path used inside the editor.
    virtual const std::string& EditorSavePath() const = 0;
    // The file path used in a built game.
    virtual const std::string& BuildSavePath() const = 0;
    // The path that applies now.
    virtual std::string GetPath() const = 0;
    // Writes `data` to the file; a null pointer raises "Data cannot be null".
    virtual void Save(const T* data) = 0;
    // Reads the file, or creates, saves and returns the first data object.
    virtual T Load() = 0;
    // Removes the file; without a file, does nothing.
    virtual void Delete() = 0;

    // Writes `data` to the file.
    void Save(const T& data) { Save(&data); }
};

// ---- the two savers ----

namespace detail {

// What tells the two savers apart: the file extension and the format functions.
struct JsonFile {
    static constexpr const char* extension = ".json";
    static void Write(const ClassInfo& info, const void* data, const std::string& path) { JsonSave(info, data, path); }
    static bool Read(const ClassInfo& info, void* data, const std::string& path) { return JsonLoad(info, data, path); }
};
struct BinaryFile {
    static constexpr const char* extension = ".bin";
    static void Write(const ClassInfo& info, const void* data, const std::string& path) { BinarySave(info, data, path); }
    static bool Read(const ClassInfo& info, void* data, const std::string& path) { return BinaryLoad(info, data, path); }
};

// A saver of T in the file format `Format`: the paths, and a first load that makes, initialises
// and saves a new object when there is no file yet.
template <SavedDataType T, class Format>
class FileSaver : public ISaver<T> {
public:
    using ISaver<T>::Save;

    FileSaver()
        : editorSavePath_("Assets/" + SaveFileNameOf<T>() + Format::extension),
          buildSavePath_(PersistentFilePath("/" + SaveFileNameOf<T>() + Format::extension)) {}

    const std::string& EditorSavePath() const override { return editorSavePath_; }
    const std::string& BuildSavePath() const override { return buildSavePath_; }
    std::string GetPath() const override { return ChoosePath(editorSavePath_, buildSavePath_); }

    void Save(const T* data) override {
        if (data == nullptr) NullData();
        Format::Write(ClassOf<T>(), data, GetPath());
    }

    T Load() override {
        const std::string path = GetPath();
        T data{};
        if (Format::Read(ClassOf<T>(), &data, path)) return data;
        data.Init();
        Save(&data);
        return data;
    }

    void Delete() override { DeleteSaveFile(GetPath()); }

private:
    std::string editorSavePath_;
    std::string buildSavePath_;
};

}  // namespace detail

// Keeps T as JSON text in "Assets/data.json" (editor) or <data dir>/data.json ("data" being
// T::SaveFileName when T declares one).
template <SavedDataType T>
class JsonSaver final : public detail::FileSaver<T, detail::JsonFile> {};

// Keeps T as a binary object record in "Assets/data.bin" (editor) or <data dir>/data.bin
// ("data" being T::SaveFileName when T declares one).
template <SavedDataType T>
class BinarySaver final : public detail::FileSaver<T, detail::BinaryFile> {};

}  // namespace toolkit
