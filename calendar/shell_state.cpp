/*
 * Defines the one record shared by the shell's drawing and moves.
 */
#include "calendar/shell_state.h"

CalendarState calendarState;
