// The calendar's date record, the month lengths and the Italian name tables. Pure data
// and arithmetic: no console, no state.
#pragma once

#include <array>
#include <cstdint>

struct CalendarDate {
    int16_t day;
    int16_t year;
    int16_t weekday;  // 0 = Sunday
    int16_t month;    // 0 = January
    int16_t monthLength;
};

struct TargetDate {
    int16_t year;
    int16_t month;  // 0-11
    int16_t day;
};

// Friday 19 February 1971: every weekday the program shows is carried from it.
inline constexpr CalendarDate kReferenceDate{19, 1971, 5, 1, 28};

// Every fourth year is a leap year, century years included.
int daysInMonth(int month, int year);

// CP437 texts, each at most 9 characters, spaces included.
extern const std::array<const char*, 12> monthNames;
extern const std::array<const char*, 7> weekdayNames;
