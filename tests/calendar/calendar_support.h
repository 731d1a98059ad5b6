// Dates for the calendar tests: the date library's helpers and the shell's date state.
#pragma once

#include "calendar/date_state.h"
#include "tests/date/date_support.h"
