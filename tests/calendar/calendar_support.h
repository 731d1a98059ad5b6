// Dates for the calendar tests: the date library's helpers and the shell's moves and state.
#pragma once

#include "calendar/moves.h"
#include "calendar/shell_state.h"
#include "tests/date/date_support.h"
