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
// A controller marked initialised that holds no saver (only a SaveType outside the
// enumeration leaves it so) logs "DataController has no saver. Initialize it with
// SaveType::Json or SaveType::Binary." (error) and raises DataError on save, load or delete.
//
// Main-thread use: nothing is synchronised; the worker threads only touch the saver, the
// captured data object or result, the file system and the caller's engine (its log and
// application facts) while the caller waits. Depends on savers.h and the engine's log.
#pragma once

#include <exception>
#include <memory>
#include <thread>

#include "engine/core/engine.h"
#include "engine/core/log.h"
#include "toolkit/data/savers.h"

namespace toolkit {

template <SavedDataType T>
class DataController {
public:
    // ---- the shared controller ----

    // The current engine's controller of T, created (uninitialised, without a saver) on first use.
    static DataController& Instance() {
        return engine::Engine::Current().Local<DataController>(
            [] { return std::unique_ptr<DataController>(new DataController()); });
    }

    // ---- initialisation ----

    // Chooses the saver once; later calls log "DataController is already initialized." and change nothing.
    void Initialize(SaveType saveType) {
        if (isInitialized) {
            engine::Debug::Log("DataController is already initialized.");
            return;
        }
        isInitialized = true;
        InitSaver(saveType);
    }

    // Chooses the saver again, whatever was chosen before; does not mark the controller initialised.
    void ForceInitialize(SaveType saveType) { InitSaver(saveType); }

    // ---- file work ----

    // Saves `data` through the saver; a null pointer raises "Data cannot be null".
    void Save(const T* data) {
        InitializationCheck();
        Saver().Save(data);
    }
    void Save(const T& data) { Save(&data); }

    // Loads through the saver (creating the first object and its file when there is no file).
    T Load() {
        InitializationCheck();
        return Saver().Load();
    }

    // Deletes the file through the saver.
    void Delete() {
        InitializationCheck();
        Saver().Delete();
    }

    // Saves on a worker thread and waits for it; the worker's error is raised here.
    void SaveConcurrent(const T* data) {
        const T* captured = data;
        InitializationCheck();
        ISaver<T>& saver = Saver();
        engine::Engine* caller = &engine::Engine::Current();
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
        InitializationCheck();
        ISaver<T>& saver = Saver();
        engine::Engine* caller = &engine::Engine::Current();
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
    DataController() = default;

    // Json makes a JsonSaver, Binary a BinarySaver; any other value leaves the saver as it was.
    void InitSaver(SaveType saveType) {
        if (saveType == SaveType::Json) dataSaver = std::make_unique<JsonSaver<T>>();
        else if (saveType == SaveType::Binary) dataSaver = std::make_unique<BinarySaver<T>>();
    }

    void InitializationCheck() {
        if (isInitialized) return;
        engine::Debug::Log("DataController is not initialized, initializing with Json save type");
        Initialize(SaveType::Json);
    }

    ISaver<T>& Saver() {
        if (!dataSaver) {
            const char* text = "DataController has no saver. Initialize it with SaveType::Json or SaveType::Binary.";
            engine::Debug::LogError(text);
            throw DataError(text);
        }
        return *dataSaver;
    }

    std::unique_ptr<ISaver<T>> dataSaver;
    bool isInitialized = false;
};

}  // namespace toolkit
