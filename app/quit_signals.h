// app/quit_signals.h — the signals that end a game run, and the one that must not.
//
// SIGINT, SIGTERM and SIGHUP (a closed terminal) ask the run to quit: a handler sets the
// engine's flag (Application::QuitSignalled) that the frame loop reads, so the run ends between
// frames with everything saved, as a closed window does, and a search the frame waits for
// stops. SIGXFSZ (a file-size limit reached) is ignored, so the write fails with
// EFBIG and is reported like a full disk instead of killing the game before it says a word.
// main() installs them before anything is opened and keeps them for the process's life; a run
// started elsewhere (a test) installs them for its own length and puts the old ones back.
#pragma once

#include <csignal>

namespace app {

class QuitSignals {
public:
    // Installs the handlers unless a living QuitSignals already has.
    QuitSignals();
    ~QuitSignals();
    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

private:
    bool installed_ = false;
    struct sigaction old_[4]{};
};

// True once a quit signal has arrived since the handlers were installed.
bool QuitRequested();

}  // namespace app
