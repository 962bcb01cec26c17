// toolkit/data/data.h — the basic vocabulary of saved data: the data-class interface, the kinds
// of save file and the error that every saver raises.
//
// A data class is a game type that is kept in a save file through DataController<T>. It
// derives from IData, has a parameterless constructor and declares its saved fields once (see
// toolkit/data/data_fields.h). Owns no state; depends on the standard library only.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace toolkit {

// ---- data classes ----

// The interface of a saved data class.
class IData {
public:
    virtual ~IData() = default;
    // Sets a freshly created object to its first-run values (called when no save file exists).
    virtual void Init() = 0;
};

// ---- save files ----

// Which saver a controller uses: a binary object record ("data.bin") or JSON text ("data.json").
enum class SaveType : std::int32_t { Binary = 0, Json = 1 };

// The error raised by the savers and the record formats. Its message is the text that the
// savers log after their fixed prefixes ("Serialization failed due to: " and so on).
class DataError : public std::runtime_error {
public:
    explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace toolkit
