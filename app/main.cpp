// The knockblock executable: the command line, with the window front end when it was built.
#include <iostream>
#include <string>
#include <vector>

#include "app/cli.h"
#include "app/quit_signals.h"

#ifdef KB_HAVE_SDL
#include "app/window/sdl_window_factory.h"
#endif

int main(int argc, char** argv) {
    // First of all: a quit signal or a file-size limit must never end the game unsaid.
    app::QuitSignals quitSignals;
    std::vector<std::string> args(argv + 1, argv + argc);
#ifdef KB_HAVE_SDL
    app::SetWindowFactory(&app::OpenSdlWindow);
#endif
    try {
        return app::RunCommandLine(args, std::cout, std::cerr);
    } catch (const std::exception& e) {
        std::cerr << "knockblock: " << e.what() << "\n";
        return 1;
    }
}
