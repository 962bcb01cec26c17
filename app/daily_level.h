// app/daily_level.h — the daily puzzle: one level per calendar day, the same for every player.
//
// The level of a day comes from a fixed, versioned recipe, so a given date gives the same level
// byte for byte on every build of one recipe version (native or browser): the seed is the
// 32-bit FNV-1a hash (engine::StringHash) of "knockblock daily v<recipe> <YYYY-MM-DD>", without
// its top bit; the generator's settings are fixed (a little larger and harder on Saturdays and
// Sundays, by the proleptic Gregorian calendar, never the machine's time zone) and its camera is
// the scene's built-in one. The generated level is proved by the solver (its fewest moves
// proved over playable moves) before it is offered; a seed whose level fails to generate or to
// be proved is followed by the next seed (seed + 1), up to kDailyTries seeds. The level's file
// name, its identifier's source, names the day and the recipe version
// ("daily-2027-01-03-v1.json"). No state; depends on the generator, the solver and game/calendar.h.
#pragma once

#include <cstdint>
#include <string>

#include "game/calendar.h"
#include "puzzle/generator.h"
#include "puzzle/level.h"

namespace app {

// The recipe's version: bump it whenever anything below changes what a date gives.
inline constexpr int kDailyRecipe = 1;
// Seeds tried for one day before giving up.
inline constexpr int kDailyTries = 64;

// The first seed of `day`'s level.
std::int32_t DailySeed(const game::Day& day);
// The generator's settings for `day` with `seed`.
puzzle::GeneratorSettings DailySettings(const game::Day& day, std::int32_t seed);
// "daily-2027-01-03-v1.json".
std::string DailyFileName(const game::Day& day);
// `day`'s level, proved; throws puzzle::GeneratorError when no seed within kDailyTries gives one.
puzzle::LevelData MakeDailyLevel(const game::Day& day);

}  // namespace app
