// velmora's start-up, main loop and shutdown, and the Ctrl+Break ending.
#pragma once

#include "calendar/mode_entries.h"
#include "calendar/shell_state.h"

// Data directory, the user's screen saved, today's main screen drawn.
void startCalendar();
// Polls and runs commands until the exit is confirmed.
void mainLoop(const ModeEntries& modes);
// The user's screen back, the banner line printed.
void shutdownCalendar();
// All three, after checking the banner; returns the exit status (1 for a damaged banner).
int runCalendar(const ModeEntries& modes);

// Installed as the Ctrl+Break handler: the screen back, "***interruzione", the banner,
// exit status 1.
void onBreak();
// How onBreak ends the process (std::exit unless a test replaces it).
void setExitFunction(ExitFunction exitFunction);
