// game/calendar.h — calendar days: the daily puzzle's dates and the streak of days played.
//
// A Day is a date of the proleptic Gregorian calendar, worked out in code (no time zone, no C
// library calendar): its serial number (days since 1970-01-01), its weekday, its text
// "YYYY-MM-DD" and the whole number YYYYMMDD the settings store keeps. LocalToday reads the
// device's clock in its own time zone, the only place the machine's calendar is used. No state.
#pragma once

#include <optional>
#include <string>

namespace game {

struct Day {
    int year = 1970;
    int month = 1;  // 1 to 12
    int day = 1;    // 1 to the month's length

    bool operator==(const Day&) const = default;
};

// ---- conversions ---------------------------------------------------------------------------

// Days since 1970-01-01 (negative before it).
long DaySerial(const Day& d);
// The day with serial number `serial`.
Day DayOfSerial(long serial);
// 0 Monday ... 5 Saturday, 6 Sunday.
int Weekday(const Day& d);
bool IsWeekend(const Day& d);
// "2027-01-03".
std::string DayText(const Day& d);
// A text "YYYY-MM-DD" (four-digit year 1 to 9999, a real date of that month); nullopt otherwise.
std::optional<Day> ParseDay(const std::string& text);
// 20270103, as stored; and back (nullopt for a number that is no date).
int DayNumber(const Day& d);
std::optional<Day> DayOfNumber(int number);

// The device's date in its own time zone.
Day LocalToday();

}  // namespace game
