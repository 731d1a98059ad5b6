#include "date/date_walk.h"

namespace {

int turnForward(int weekday, int32_t days) {
    int w = static_cast<int>(days % 7) + weekday;
    return w >= 7 ? w - 7 : w;
}

int turnBack(int weekday, int32_t days) {
    for (int32_t i = 0; i < days % 7; ++i) weekday = weekday == 0 ? 6 : weekday - 1;
    return weekday;
}

}  // namespace

int32_t walkToDate(const TargetDate& target, CalendarDate& date) {
    int32_t dayCount = 0;
    int32_t current = static_cast<int32_t>(date.year) * 12 + date.month;
    int32_t wanted = static_cast<int32_t>(target.year) * 12 + target.month;
    int32_t difference = current - wanted;
    int weekday = date.weekday;

    if (difference < 0) {
        // The months strictly between the two, walked forward.
        int32_t between = 0;
        int month = date.month, year = date.year;
        for (int32_t k = -difference; k > 1; --k) {
            if (++month > 11) {
                month = 0;
                ++year;
            }
            between += daysInMonth(month, year);
        }
        dayCount = (date.monthLength - date.day) + between + target.day;
        weekday = turnForward(weekday, dayCount);
    } else if (difference > 0) {
        int32_t between = 0;
        int month = date.month, year = date.year;
        for (int32_t k = difference; k > 1; --k) {
            if (--month < 0) {
                month = 11;
                --year;
            }
            between += daysInMonth(month, year);
        }
        dayCount = date.day + between + daysInMonth(target.month, target.year) - target.day;
        weekday = turnBack(weekday, dayCount);
    } else if (target.day > date.day) {
        dayCount = target.day - date.day;
        for (int32_t i = 0; i < dayCount; ++i) weekday = weekday == 6 ? 0 : weekday + 1;
    } else {
        dayCount = date.day - target.day;
        for (int32_t i = 0; i < dayCount; ++i) weekday = weekday == 0 ? 6 : weekday - 1;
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
