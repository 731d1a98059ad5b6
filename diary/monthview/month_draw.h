// Drawing the month at a glance: the frame with its headings, the days and their marks.
#pragma once

#include "date/calendar_date.h"
#include "store/diary/month_scan.h"

// month 1-12.
void drawMonthFrame(int month, int year);
void drawMonthDays(const CalendarDate& date, const DayMarks& marks);
// Weekday (0 = Sunday) of day 1, from any day of the month and its weekday.
int firstWeekday(int day, int weekday);
