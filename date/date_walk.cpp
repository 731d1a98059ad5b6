/*
 * Moves a date record to a target by counting the days between them and turning the weekday by
 * that count modulo 7. The distance in months picks the direction; whole months in between are
 * summed and the partial months at both ends added. The start record's weekday and monthLength
 * must be right, since the result rests on them.
 */
#include "date/date_walk.h"

namespace {

int turnForward(int weekday, int32_t days) {
    // Both terms are at most 6, so the sum is at most 12 and one subtraction is enough.
    int w = static_cast<int>(days % 7) + weekday;
    return w >= 7 ? w - 7 : w;
}

int turnBack(int weekday, int32_t days) {
    for (int32_t i = 0; i < days % 7; ++i) weekday = weekday == 0 ? 6 : weekday - 1;
    return weekday;
}

// The days of the months strictly between the date's month and the one `steps` months
// away, walked one month at a time (December wraps to January and back).
int32_t daysBetween(int month, int year, int32_t steps, int direction) {
    int32_t days = 0;
    for (int32_t k = steps; k > 1; --k) {
        month += direction;
        if (month > 11) {
            month = 0;
            ++year;
        } else if (month < 0) {
            month = 11;
            --year;
        }
        days += daysInMonth(month, year);
    }
    return days;
}

int turnOneDay(int weekday, int direction) {
    // Adding 7 keeps the sum from going negative: one day back from Sunday is (0 - 1 + 7) % 7 = 6.
    return (weekday + direction + 7) % 7;
}

}  // namespace

int32_t walkToDate(const TargetDate& target, CalendarDate& date) {
    int32_t current = static_cast<int32_t>(date.year) * 12 + date.month;
    int32_t wanted = static_cast<int32_t>(target.year) * 12 + target.month;
    int32_t difference = current - wanted;
    int32_t dayCount;
    int weekday = date.weekday;
    if (difference < 0) {
        // From 19 February to 1 March 1971: 9 days left, none between, plus 1 makes 10, so Friday
        // (5) becomes 8 - 7 = 1, Monday.
        dayCount = (date.monthLength - date.day) +
                   daysBetween(date.month, date.year, -difference, 1) + target.day;
        weekday = turnForward(weekday, dayCount);
    } else if (difference > 0) {
        dayCount = date.day + daysBetween(date.month, date.year, difference, -1) +
                   daysInMonth(target.month, target.year) - target.day;
        weekday = turnBack(weekday, dayCount);
    } else {
        // The same month: one day at a time.
        int direction = target.day > date.day ? 1 : -1;
        dayCount = target.day > date.day ? target.day - date.day : date.day - target.day;
        for (int32_t i = 0; i < dayCount; ++i) weekday = turnOneDay(weekday, direction);
    }

    date.day = target.day;
    date.month = target.month;
    date.year = target.year;
    date.monthLength = static_cast<int16_t>(daysInMonth(target.month, target.year));
    date.weekday = static_cast<int16_t>(weekday);
    return dayCount;
}

CalendarDate dateFromReference(const TargetDate& target) {
    CalendarDate date = kReferenceDate;
    walkToDate(target, date);
    return date;
}
