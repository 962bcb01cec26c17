// Calendar days worked out in code: serial numbers, weekdays, the stored and written forms.
#include <gtest/gtest.h>

#include "game/calendar.h"

using game::Day;

// Checks the conversions between dates, serial numbers, weekdays and packed numbers against fixed
// values. Serial 0 is 1970-01-01, a Thursday, and earlier days count down from -1. Each row is
// converted both ways, so the two directions must agree.
TEST(Calendar, DaysKnowTheirSerialAndWeekday) {
    const struct {
        Day day;
        long serial;
        int weekday;  // 0 Monday .. 6 Sunday
    } days[] = {
        {{1970, 1, 1}, 0, 3},     {{1969, 12, 31}, -1, 2},  {{2000, 2, 29}, 11016, 1}, {{2027, 1, 2}, 20820, 5},
        {{2027, 1, 3}, 20821, 6}, {{2027, 1, 4}, 20822, 0}, {{2100, 3, 1}, 47541, 0},  {{1, 1, 1}, -719162, 0},
    };
    for (const auto& d : days) {
        SCOPED_TRACE(game::DayText(d.day));
        EXPECT_EQ(game::DaySerial(d.day), d.serial);
        EXPECT_EQ(game::DayOfSerial(d.serial), d.day);
        EXPECT_EQ(game::Weekday(d.day), d.weekday);
        EXPECT_EQ(game::IsWeekend(d.day), d.weekday >= 5);
    }
}

TEST(Calendar, OnlyRealDatesAreRead) {
    EXPECT_EQ(game::ParseDay("2027-01-03"), (Day{2027, 1, 3}));
    EXPECT_EQ(game::ParseDay("2024-02-29"), (Day{2024, 2, 29}));
    // Covers leap years (1900 has no 29 February, unlike 2000 above), ranges, and the exact shape:
    // padded digits, hyphens, no sign or trailing space.
    for (const char* bad : {"2023-02-29", "1900-02-29", "2027-13-01", "2027-00-10", "2027-04-31", "0000-01-01", "2027-1-3", "2027/01/03",
                            "2027-01-03 ", "+027-01-03", ""})
        EXPECT_FALSE(game::ParseDay(bad)) << bad;
    EXPECT_EQ(game::DayNumber({2027, 1, 3}), 20270103);
    EXPECT_EQ(game::DayOfNumber(20270103), (Day{2027, 1, 3}));
    // 20270230 splits into 2027, 2 and 30, which is no real date.
    for (int bad : {0, -20270103, 20270230, 99999999}) EXPECT_FALSE(game::DayOfNumber(bad)) << bad;
}
