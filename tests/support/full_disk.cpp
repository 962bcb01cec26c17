/*
 * Forks a child to run the body under the limit, so the parent's own limit and signal handling
 * stay untouched, and carries the note back through a pipe.
 */
#include "tests/support/full_disk.h"

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kbtest {

ChildResult WithFileSizeLimit(std::size_t bytes, const std::function<int(std::string& note)>& body) {
    int fds[2];
    if (::pipe(fds) != 0) return {};
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::string note;
        // Stays 99 when the body throws, since the assignment never happens.
        int code = 99;
        try {
            code = body(note);
        } catch (...) {
            note += " [exception escaped]";
        }
        const char* p = note.data();
        std::size_t left = note.size();
        // A write may take only part of the note, so the rest is sent again.
        while (left > 0) {
            ssize_t n = ::write(fds[1], p, left);
            if (n <= 0) break;
            p += n;
            left -= static_cast<std::size_t>(n);
        }
        ::_exit(code);
    }
    ::close(fds[1]);
    ChildResult r;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(fds[0], buf, sizeof buf)) > 0) r.note.append(buf, static_cast<std::size_t>(n));
    ::close(fds[0]);
    // Waiting comes after reading to the end: a child blocked on a full pipe could never exit.
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

}  // namespace kbtest
