// The real console backend: ncursesw on the user's terminal.
#pragma once

// Creates the one terminal backend and makes it the console backend. Installs the
// signal handlers (SIGINT is Ctrl+Break; SIGTERM and SIGHUP give the terminal back
// and end the program) and the exit-time restore. consoleStart() then takes the
// terminal over (alternate screen, raw keys, mouse); consoleStop() gives it back.
void installTerminalBackend();
