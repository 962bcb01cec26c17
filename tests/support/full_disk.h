// tests/support/full_disk.h — running code as if the disk were full.
//
// WithFileSizeLimit runs `body` in a child process whose files cannot grow past `bytes`
// (RLIMIT_FSIZE, with SIGXFSZ ignored, so a write past the limit comes up short or fails with
// EFBIG as on a full disk). The child's return value and the text it put in `note` come back.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kbtest {

struct ChildResult {
    int code = -1;     // the body's return value; -1 when the child died
    std::string note;  // what the body wrote into its `note`
};

ChildResult WithFileSizeLimit(std::size_t bytes, const std::function<int(std::string& note)>& body);

}  // namespace kbtest
