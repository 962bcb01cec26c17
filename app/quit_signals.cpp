/*
 * Swaps in process-wide signal dispositions on construction and restores the saved ones on
 * destruction; the handler and QuitRequested share one engine flag.
 */
#include "app/quit_signals.h"

#include <signal.h>

#include "engine/core/application.h"

namespace app {

namespace {
bool active = false;  // a QuitSignals holds the handlers
extern "C" void OnQuitSignal(int) { engine::Application::QuitSignalled().store(true, std::memory_order_relaxed); }
constexpr int kSignals[4] = {SIGINT, SIGTERM, SIGHUP, SIGXFSZ};
}  // namespace

QuitSignals::QuitSignals() {
    // A nested instance leaves installed_ false, so its destructor restores nothing.
    if (active) return;
    active = installed_ = true;
    // Cleared before the handlers go in, so an early signal is not wiped.
    engine::Application::QuitSignalled() = false;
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

bool QuitRequested() { return engine::Application::QuitSignalled(); }

}  // namespace app
