// How terminal keys become the PC's raw key stream: a byte, or 0 and a scan code.
#pragma once

namespace terminal {

// Scan code of an ncurses key code (KEY_F(1), KEY_HOME, ...), or -1 when the system
// has no use for the key.
int scanCodeOfCursesKey(int cursesKey);

// Scan code of Alt plus a typed character (letters either case, digits, a few
// punctuation keys), or -1.
int altScanCode(int character);

}  // namespace terminal
