// Dates for the date and calendar tests, with the Gregorian weekday from the standard
// library.
#pragma once

#include <chrono>

#include "date/date_walk.h"

inline std::chrono::sys_days gregorian(int year, int month0, int day) {
    using namespace std::chrono;
    return sys_days{std::chrono::year{year} /
                    std::chrono::month{static_cast<unsigned>(month0 + 1)} /
                    std::chrono::day{static_cast<unsigned>(day)}};
}

inline int gregorianWeekday(int year, int month0, int day) {
    return static_cast<int>(std::chrono::weekday{gregorian(year, month0, day)}.c_encoding());
}

// A valid record for a date between 1901 and 2099, where the calendar is Gregorian.
inline CalendarDate calendarDate(int year, int month0, int day) {
    return CalendarDate{static_cast<int16_t>(day), static_cast<int16_t>(year),
                        static_cast<int16_t>(gregorianWeekday(year, month0, day)),
                        static_cast<int16_t>(month0),
                        static_cast<int16_t>(daysInMonth(month0, year))};
}

// Any date reached the program's way, carried from the reference date.
inline CalendarDate reachedDate(int year, int month0, int day) {
    return dateFromReference(TargetDate{static_cast<int16_t>(year), static_cast<int16_t>(month0),
                                        static_cast<int16_t>(day)});
}

inline bool sameDate(const CalendarDate& a, const CalendarDate& b) {
    return a.day == b.day && a.year == b.year && a.weekday == b.weekday && a.month == b.month &&
           a.monthLength == b.monthLength;
}
