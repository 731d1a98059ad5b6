// How terminal keys become the PC's raw key stream: a byte, or 0 and a scan code.
#pragma once

#include <span>
#include <string_view>

namespace terminal {

// Scan code of an ncurses key code (KEY_F(1), KEY_HOME, ...), or -1 when the system
// has no use for the key.
int scanCodeOfCursesKey(int cursesKey);

// Scan code of Alt plus a typed character (letters either case, digits, a few
// punctuation keys), or -1.
int altScanCode(int character);

// Scan code of a CSI ("\e[" parameters final) or SS3 ("\eO" final) key sequence that
// the terminal description did not know (a mismatched TERM), or -1. Sequences with
// modifiers are not keys of the system.
int scanCodeOfSequence(char introducer, std::string_view parameters, char final);

// A key capability of the terminal description and the KeyCode of its key.
struct KeyCapability {
    const char* name;  // terminfo name, such as "kf1"
    int keyCode;       // 1000 + scan code, or a character (the keypad Enter is 13)
};
// Every key capability the system has a use for.
std::span<const KeyCapability> keyCapabilities();

}  // namespace terminal
