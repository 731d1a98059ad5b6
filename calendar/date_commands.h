// The commands on whole dates: go to a typed date, back to the previous date, set the
// system date. They report in the main screen's input box.
#pragma once

#include <string_view>

#include "date/calendar_date.h"

// Reads gg/mm/aaaa into buffer (11 bytes); nullptr on Esc.
char* promptDate(char* buffer);
// 1 and target filled for an acceptable date, else 0.
int parseDate(std::string_view text, TargetDate& target);
// 1 when the date moved, 0 on Esc or a rejected text.
int goToTypedDate(CalendarDate& date);
void moveToPreviousDate(CalendarDate& date);
// 0 when the system date was set, -1 otherwise.
int saveDateToSystem(const CalendarDate& date);
