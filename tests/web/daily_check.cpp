// Checks, in the browser build's code (run by node), that the daily puzzle of each given file's
// date is that file byte for byte: the files are what the native `knockblock levels daily
// --date YYYY-MM-DD` writes, so the two builds give every player the same level.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "app/daily_level.h"
#include "app/scene_files.h"

int main(int argc, char** argv) {
    int failed = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path file = argv[i];
        const std::optional<game::Day> day = game::ParseDay(file.stem().string());
        std::ifstream in(file, std::ios::binary);
        std::stringstream expected;
        expected << in.rdbuf();
        if (!day || !in) {
            std::cerr << file << ": not a readable file named after a day\n";
            ++failed;
            continue;
        }
        const std::string made = app::LevelToJson(app::MakeDailyLevel(*day)) + "\n";
        if (made != expected.str()) {
            std::cerr << file << ": this build makes another level for " << game::DayText(*day) << ":\n" << made;
            ++failed;
        } else {
            std::cout << file.filename().string() << ": the same level\n";
        }
    }
    return failed == 0 && argc > 1 ? 0 : 1;
}
