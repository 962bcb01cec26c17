#include "app/quit_signals.h"

#include <signal.h>

namespace app {

namespace {
volatile std::sig_atomic_t quitAsked = 0;
bool active = false;  // a QuitSignals holds the handlers
extern "C" void OnQuitSignal(int) { quitAsked = 1; }
constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
}  // namespace

QuitSignals::QuitSignals() {
    if (active) return;
    active = installed_ = true;
    quitAsked = 0;
    for (int i = 0; i < 4; ++i) {
        struct sigaction sa {};
        sa.sa_handler = kSignals[i] == SIGXFSZ ? SIG_IGN : OnQuitSignal;
        sigemptyset(&sa.sa_mask);
        ::sigaction(kSignals[i], &sa, &old_[i]);
    }
}

QuitSignals::~QuitSignals() {
    if (!installed_) return;
    for (int i = 0; i < 4; ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
    active = false;
}

bool QuitRequested() { return quitAsked != 0; }

}  // namespace app
