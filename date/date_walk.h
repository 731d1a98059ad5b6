// The walk from one date to another, month by month, carrying the weekday: the one way
// the program reaches a date, so every weekday comes from the reference date.
#pragma once

#include <cstdint>

#include "date/calendar_date.h"

// Rewrites all five fields of date for the target and returns the days between the two
// (never negative). The target must be valid.
int32_t walkToDate(const TargetDate& target, CalendarDate& date);

// The record of a date as the program reaches it from the reference date.
CalendarDate dateFromReference(const TargetDate& target);
