#include "engine/platform/sdl/display_check.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>

namespace engine::sdl {

namespace {

// How long a display's server may take to accept a connection.
constexpr int kDisplayWaitMs = 2000;

// Connects `fd` to `addr`, waiting at most kDisplayWaitMs; true when connected.
bool ConnectWithin(int fd, const sockaddr* addr, socklen_t size) {
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    if (::connect(fd, addr, size) == 0) return true;
    if (errno != EINPROGRESS && errno != EAGAIN) return false;
    pollfd p{fd, POLLOUT, 0};
    int soError = 0;
    socklen_t len = sizeof soError;
    return ::poll(&p, 1, kDisplayWaitMs) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &len) == 0 && soError == 0;
}

// Whether the X display `display` ("[host]:N[.S]") accepts a connection within the wait: the
// display libraries would otherwise wait minutes on a server that is gone or unreachable.
bool XDisplayAnswers(const std::string& display) {
    const std::size_t colon = display.rfind(':');
    if (colon == std::string::npos) return false;
    std::string host = display.substr(0, colon);
    if (std::size_t slash = host.find('/'); slash != std::string::npos) host = host.substr(slash + 1);
    const int number = std::atoi(display.c_str() + colon + 1);
    if (host.empty() || host == "unix") {
        // The server's socket, in the file system or (Linux) in the abstract namespace.
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        for (bool abstract : {false, true}) {
            sockaddr_un addr{};
            addr.sun_family = AF_UNIX;
            std::memcpy(addr.sun_path + (abstract ? 1 : 0), path.c_str(), path.size());
            const socklen_t size = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path.size() + (abstract ? 1 : 0));
            int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            const bool ok = fd >= 0 && ConnectWithin(fd, reinterpret_cast<const sockaddr*>(&addr), size);
            if (fd >= 0) ::close(fd);
            if (ok) return true;
        }
        return false;
    }
    addrinfo hints{}, *found = nullptr;
    hints.ai_socktype = SOCK_STREAM;
    if (::getaddrinfo(host.c_str(), std::to_string(6000 + number).c_str(), &hints, &found) != 0) return false;
    bool ok = false;
    for (addrinfo* a = found; a && !ok; a = a->ai_next) {
        int fd = ::socket(a->ai_family, a->ai_socktype, a->ai_protocol);
        ok = fd >= 0 && ConnectWithin(fd, a->ai_addr, a->ai_addrlen);
        if (fd >= 0) ::close(fd);
    }
    ::freeaddrinfo(found);
    return ok;
}

}  // namespace

std::string DisplayProblem() {
    const char* driver = std::getenv("SDL_VIDEODRIVER");
    if (driver && *driver) return "";
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    const char* x = std::getenv("DISPLAY");
    if (x && *x && !(wayland && *wayland) && !XDisplayAnswers(x)) return std::string("the display DISPLAY=") + x + " does not answer";
    return "";
}

}  // namespace engine::sdl
