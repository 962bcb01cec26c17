// fuzz/binary_record_fuzz.cpp — libFuzzer target for the binary record reader.
//
// Any input must either read or raise DataError, from memory and from a stream alike (same
// result, same message). A record that reads must write again, read back and write to the
// same bytes, and its JSON text must either round-trip or be refused for a non-finite number.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz/fuzz_data.h"
#include "toolkit/data/binary_format.h"
#include "toolkit/data/json_format.h"

namespace {

[[noreturn]] void Finding(const char* what) {
    std::fprintf(stderr, "fuzz finding: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using fuzzdata::Root;
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const toolkit::ClassInfo& info = toolkit::ClassOf<Root>();

    Root fromMemory;
    std::string memoryError;
    try {
        toolkit::ReadBinaryRecord(info, &fromMemory, input);
    } catch (const toolkit::DataError& e) {
        memoryError = e.what();
        if (memoryError.empty()) Finding("an error without a message");
    }

    Root fromStream;
    std::string streamError;
    std::istringstream stream{std::string(input)};
    try {
        toolkit::ReadBinaryRecord(info, &fromStream, stream);
    } catch (const toolkit::DataError& e) {
        streamError = e.what();
    }
    if (memoryError != streamError) Finding("memory and stream reads disagree");
    if (!memoryError.empty()) return 0;

    const std::string once = toolkit::ToBinaryRecord(fromMemory);
    if (toolkit::ToBinaryRecord(fromStream) != once) Finding("memory and stream reads give different data");
    const Root back = toolkit::FromBinaryRecord<Root>(once);
    if (toolkit::ToBinaryRecord(back) != once) Finding("a written record does not read back the same");

    std::string json;
    try {
        json = toolkit::ToJsonText(back);
    } catch (const toolkit::DataError& e) {
        if (std::string(e.what()).find("which JSON cannot represent") == std::string::npos)
            Finding("data read from a record cannot be written as JSON");
        return 0;
    }
    if (toolkit::ToJsonText(toolkit::FromJsonText<Root>(json)) != json) Finding("JSON text does not read back the same");
    return 0;
}
