/*
 * Wraps the date walk so that each move leaves its starting date and day count in two globals.
 */
#include "calendar/date_state.h"

#include "date/date_walk.h"
#include "platform/console.h"

CalendarDate previousDate = kReferenceDate;
int32_t dayCount = 0;

int moveToDate(const TargetDate& target, CalendarDate& date) {
    // Must come before the walk, which changes date in place.
    previousDate = date;
    dayCount = walkToDate(target, date);
    return 1;
}

void moveToToday(CalendarDate& date) {
    int year, month, day;
    getSystemDate(year, month, day);
    moveToDate(TargetDate{static_cast<int16_t>(year), static_cast<int16_t>(month - 1),
                          static_cast<int16_t>(day)},
               date);
}
