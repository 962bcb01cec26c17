// fuzz/json_load_fuzz.cpp — libFuzzer target for the JSON load.
//
// Any text must either read or raise DataError. Text that reads must write again, read back
// and write to the same text, and survive a binary record round trip unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Root read;
    try {
        toolkit::ReadJsonText(toolkit::ClassOf<Root>(), &read, text);
    } catch (const toolkit::DataError& e) {
        if (e.what()[0] == '\0') Finding("an error without a message");
        return 0;
    }
    // Values read from JSON are finite, UTF-8 and within the nesting limit: writing must work.
    const std::string once = toolkit::ToJsonText(read);
    const Root back = toolkit::FromJsonText<Root>(once);
    if (toolkit::ToJsonText(back) != once) Finding("written JSON does not read back the same");
    const Root viaRecord = toolkit::FromBinaryRecord<Root>(toolkit::ToBinaryRecord(back));
    if (toolkit::ToJsonText(viaRecord) != once) Finding("a binary round trip changes the data");
    return 0;
}
