/*
 * Converts calendar dates to and from day serials, text and packed numbers using integer
 * arithmetic. Weekday and weekend answers go through the serial, while both parsers share one
 * range check and return nullopt for impossible dates. Nothing is kept between calls.
 */
#include "game/calendar.h"

#include <cstdio>
#include <ctime>

namespace game {

namespace {
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int MonthLength(int y, int m) {
    static const int kLength[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && IsLeap(y) ? 29 : kLength[m - 1];
}
// The month test must come before MonthLength, which indexes its table with m - 1.
bool Valid(int y, int m, int d) { return y >= 1 && y <= 9999 && m >= 1 && m <= 12 && d >= 1 && d <= MonthLength(y, m); }
}  // namespace

// The civil-from-days and days-from-civil algorithms over 400-year eras (146,097 days each),
// with the year starting on 1 March so the leap day falls last.
long DaySerial(const Day& d) {
    const long y = d.year - (d.month <= 2 ? 1 : 0);
    // Division truncates toward zero, so negative years are shifted first: -1 becomes -400 / 400 =
    // -1, not 0.
    const long era = (y >= 0 ? y : y - 399) / 400;
    const long yoe = y - era * 400;
    // Months count from March = 0, so April gives (153 + 2) / 5 = 31 days before it.
    const long doy = (153 * (d.month + (d.month > 2 ? -3 : 9)) + 2) / 5 + d.day - 1;
    const long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

Day DayOfSerial(long serial) {
    const long z = serial + 719468;
    const long era = (z >= 0 ? z : z - 146096) / 146097;
    const long doe = z - era * 146097;
    // Removes leap days before dividing: the era's last day, 146096, becomes 145999 and gives year
    // 399, not 400.
    const long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long mp = (5 * doy + 2) / 153;
    const int day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    return {static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0)), month, day};
}

int Weekday(const Day& d) {
    // 1970-01-01 was a Thursday (3).
    const long w = (DaySerial(d) + 3) % 7;
    // The remainder keeps its sign: 1969-12-28 has serial -4, giving -1, then 6 for Sunday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool IsWeekend(const Day& d) { return Weekday(d) >= 5; }

std::string DayText(const Day& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", d.year, d.month, d.day);
    return buf;
}

std::optional<Day> ParseDay(const std::string& text) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    // Checking digits first keeps std::stoi from throwing or accepting signs and spaces.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (i != 4 && i != 7 && (text[i] < '0' || text[i] > '9')) return std::nullopt;
    const int y = std::stoi(text.substr(0, 4)), m = std::stoi(text.substr(5, 2)), d = std::stoi(text.substr(8, 2));
    if (!Valid(y, m, d)) return std::nullopt;
    return Day{y, m, d};
}

int DayNumber(const Day& d) { return d.year * 10000 + d.month * 100 + d.day; }

std::optional<Day> DayOfNumber(int number) {
    const int y = number / 10000, m = number / 100 % 100, d = number % 100;
    if (number <= 0 || !Valid(y, m, d)) return std::nullopt;
    return Day{y, m, d};
}

Day LocalToday() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
#if defined(_WIN32)
    localtime_s(&local, &now);
#else
    localtime_r(&now, &local);
#endif
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

}  // namespace game
