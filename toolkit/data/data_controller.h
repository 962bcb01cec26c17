// toolkit/data/data_controller.h — the entry point for saving one data object per data class.
//
// DataController<T> is one shared controller per data class T and engine, made by Instance()
// on first use and destroyed with the engine (a new engine, such as each test's, starts with
// fresh controllers). It hands the file work to a saver chosen
// once by Initialize (JSON or binary); a save, load or delete before any Initialize logs
// "DataController is not initialized, initializing with Json save type" (information) and
// initialises with JSON. ForceInitialize swaps the saver without marking the controller
// initialised, so on a never-initialised controller the next operation still replaces the
// forced saver by a JSON one.
//
// SaveConcurrent and LoadConcurrent run the saver on a new worker thread and block until it
// ends, exactly like Save and Load. An error raised on the worker (after the saver's log
// line) is carried back and raised again on the calling thread, so a failed concurrent save
// is never reported as done and a failed concurrent load never hands out a fresh object that
// could be saved over the good file. (This is a deliberate departure from only logging the
// worker's error; docs/toolkit.md lists it with the other save-file rules.)
//
// Files: each data class of an engine keeps its own file. The default names are "data.json" /
// "data.bin" (see savers.h); a class may declare its own (static constexpr const char*
// SaveFileName = "settings"). Initialize (also the implicit one) and ForceInitialize refuse a
// file that another data class of the engine already uses: they log the refusal (errors level)
// and raise DataError naming the file and both classes, and the controller is left as it was.
//
// Threads: every call may come from any thread, not only the engine's (get the controller
// with Instance() on the engine's thread first). A call uses the engine of the calling thread
// when that thread has one, otherwise the engine the controller belongs to, for its log and
// its application facts (the data folder, editor or build). From another thread, nothing is
// synchronised: one call at a time per controller, and no other use of that engine's log
// while the call may write to it.
//
// A controller marked initialised that holds no saver (only a SaveType outside the
// enumeration leaves it so) logs "DataController has no saver. Initialize it with
// SaveType::Json or SaveType::Binary." (error) and raises DataError on save, load or delete.
//
// The worker threads only touch the saver, the captured data object or result, the file
// system and the calling engine (its log and application facts) while the caller waits. Depends on savers.h and the engine's log.
#pragma once

#include <exception>
#include <memory>
#include <thread>
#include <typeinfo>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "toolkit/data/savers.h"

namespace toolkit {

template <class T>
class DataController {
    // A class without Init() stops here with a message that says what to add (see
    // detail::CheckSavedDataType), for instance:
    //   "The data class has no Init(). Add `void Init() override { /* first-run values */ }` ..."
    static_assert(detail::CheckSavedDataType<T>());

public:
    // ---- the shared controller ----

    // The current engine's controller of T, created (uninitialised, without a saver) on first
    // use. Call it on the engine's thread; the controller may then be used from any thread.
    static DataController& Instance() {
        engine::Engine& owner = engine::Engine::Current();
        return owner.Local<DataController>([&owner] { return std::unique_ptr<DataController>(new DataController(owner)); });
    }

    // ---- initialisation ----

    // Chooses the saver once; later calls log "DataController is already initialized." and
    // change nothing. A save file that another data class of the engine already uses is
    // refused with a DataError, and the controller stays uninitialised.
    void Initialize(SaveType saveType) {
        detail::SaverEngineScope bind(&Host());
        if (isInitialized) {
            Log(engine::LogLevel::Info, "DataController is already initialized.");
            return;
        }
        InitSaver(saveType);
        isInitialized = true;
    }

    // Chooses the saver again, whatever was chosen before; does not mark the controller initialised.
    void ForceInitialize(SaveType saveType) {
        detail::SaverEngineScope bind(&Host());
        InitSaver(saveType);
    }

    // ---- file work ----

    // Saves `data` through the saver; a null pointer raises "Data cannot be null".
    void Save(const T* data) {
        detail::SaverEngineScope bind(&Host());
        InitializationCheck();
        Saver().Save(data);
    }
    void Save(const T& data) { Save(&data); }

    // Loads through the saver (creating the first object and its file when there is no file).
    T Load() {
        detail::SaverEngineScope bind(&Host());
        InitializationCheck();
        return Saver().Load();
    }

    // Deletes the file through the saver.
    void Delete() {
        detail::SaverEngineScope bind(&Host());
        InitializationCheck();
        Saver().Delete();
    }

    // Saves on a worker thread and waits for it; the worker's error is raised here.
    void SaveConcurrent(const T* data) {
        const T* captured = data;
        engine::Engine* caller = &Host();
        detail::SaverEngineScope bind(caller);
        InitializationCheck();
        ISaver<T>& saver = Saver();
        std::exception_ptr error;
        std::thread worker([&saver, captured, caller, &error] {
            detail::SaverEngineScope bind(caller);
            try {
                saver.Save(captured);
            } catch (...) {
                error = std::current_exception();
            }
        });
        worker.join();
        if (error) std::rethrow_exception(error);
    }
    void SaveConcurrent(const T& data) { SaveConcurrent(&data); }

    // Loads on a worker thread and waits for it; the worker's error is raised here.
    T LoadConcurrent() {
        engine::Engine* caller = &Host();
        detail::SaverEngineScope bind(caller);
        InitializationCheck();
        ISaver<T>& saver = Saver();
        T result{};
        std::exception_ptr error;
        std::thread worker([&saver, &result, caller, &error] {
            detail::SaverEngineScope bind(caller);
            try {
                result = saver.Load();
            } catch (...) {
                error = std::current_exception();
            }
        });
        worker.join();
        if (error) std::rethrow_exception(error);
        return result;
    }

    // ---- state, for inspection ----

    // True once Initialize has run.
    bool IsInitialized() const { return isInitialized; }
    // The saver in use, or nullptr before any initialisation.
    ISaver<T>* DataSaver() const { return dataSaver.get(); }

private:
    explicit DataController(engine::Engine& owner) : owner_(&owner) {}

    // The engine of the calling thread when it has one, otherwise the engine this controller
    // belongs to: its log and application facts serve the call.
    engine::Engine& Host() const { return engine::Engine::HasCurrent() ? engine::Engine::Current() : *owner_; }
    void Log(engine::LogLevel level, const char* text) const { detail::SaverEngine().log().Write(level, text); }

    // Json makes a JsonSaver, Binary a BinarySaver; any other value leaves the saver as it was.
    // The new saver's files are claimed for T first (refused when another class holds them).
    void InitSaver(SaveType saveType) {
        std::unique_ptr<ISaver<T>> next;
        if (saveType == SaveType::Json) next = std::make_unique<JsonSaver<T>>();
        else if (saveType == SaveType::Binary) next = std::make_unique<BinarySaver<T>>();
        else return;
        owner_->Local<detail::SaveFileClaims>().Claim(typeid(T), ClassOf<T>().typeName,
                                                      {next->GetPath(), next->EditorSavePath(), next->BuildSavePath()});
        dataSaver = std::move(next);
    }

    void InitializationCheck() {
        if (isInitialized) return;
        Log(engine::LogLevel::Info, "DataController is not initialized, initializing with Json save type");
        Initialize(SaveType::Json);
    }

    ISaver<T>& Saver() {
        if (!dataSaver) {
            const char* text = "DataController has no saver. Initialize it with SaveType::Json or SaveType::Binary.";
            Log(engine::LogLevel::Error, text);
            throw DataError(text);
        }
        return *dataSaver;
    }

    engine::Engine* owner_;
    std::unique_ptr<ISaver<T>> dataSaver;
    bool isInitialized = false;
};

}  // namespace toolkit
