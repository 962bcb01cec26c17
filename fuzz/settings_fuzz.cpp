// fuzz/settings_fuzz.cpp — libFuzzer target for the settings file parser.
//
// Any text must either parse or raise std::runtime_error with a message (the store reports a
// damaged file and starts empty); no other exception may escape. Values that parse must write
// (SettingsToJson), parse back to the same values, and write to the same text again.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <stdexcept>
#include <string>

#include "engine/services/settings_store.h"

namespace {

[[noreturn]] void Finding(const char* what, const std::string& detail = "") {
    std::fprintf(stderr, "fuzz finding: %s %s\n", what, detail.c_str());
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, engine::SettingsStore::Value> values;
    try {
        values = engine::ParseSettingsJson(text);
    } catch (const std::runtime_error& e) {
        if (e.what()[0] == '\0') Finding("an error without a message");
        return 0;
    }
    std::string once;
    try {
        once = engine::SettingsToJson(values);
    } catch (const std::exception& e) {
        Finding("parsed settings cannot be written:", e.what());
    }
    std::map<std::string, engine::SettingsStore::Value> back;
    try {
        back = engine::ParseSettingsJson(once);
    } catch (const std::exception& e) {
        Finding("written settings do not parse again:", e.what());
    }
    if (back != values) Finding("written settings read back different");
    if (engine::SettingsToJson(back) != once) Finding("written settings write again differently");
    return 0;
}
