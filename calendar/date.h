// The calendar's date record and the Italian name tables.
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

inline constexpr CalendarDate kReferenceDate{19, 1971, 5, 1, 28};

// Every fourth year is a leap year, century years included.
int daysInMonth(int month, int year);

// CP437 texts, each at most 9 characters, spaces included.
extern const std::array<const char*, 12> monthNames;
extern const std::array<const char*, 7> weekdayNames;

// The date the last moveToDate started from, and the days it covered (never negative).
extern CalendarDate previousDate;
extern int32_t dayCount;

// Walks month by month from date to target, carrying the weekday; sets previousDate and
// dayCount first. The target must be valid. Returns 1.
int moveToDate(const TargetDate& target, CalendarDate& date);
// Moves to the system date.
void moveToToday(CalendarDate& date);
