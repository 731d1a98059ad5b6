// Keyboard and mouse: a key press becomes one KeyCode, the mouse a cell and buttons.
#pragma once

#include <cstdint>

using KeyCode = int16_t;

namespace key {
inline constexpr KeyCode backspace = 8, tab = 9, enter = 13, esc = 27, space = 32;
inline constexpr KeyCode ctrlD = 4, ctrlF = 6, ctrlK = 11, ctrlQ = 17, ctrlV = 22, ctrlW = 23,
                         ctrlX = 24, ctrlY = 25, ctrlZ = 26;
inline constexpr KeyCode shiftTab = 1015;
inline constexpr KeyCode f1 = 1059, f2 = 1060, f3 = 1061, f4 = 1062, f5 = 1063, f6 = 1064,
                         f7 = 1065, f8 = 1066, f9 = 1067, f10 = 1068;
inline constexpr KeyCode home = 1071, up = 1072, pgUp = 1073, left = 1075, right = 1077, end = 1079,
                         down = 1080, pgDn = 1081, ins = 1082, del = 1083;
// Alt + letter: 1000 + the letter's scan code.
inline constexpr KeyCode altQ = 1016, altW = 1017, altE = 1018, altR = 1019, altT = 1020,
                         altY = 1021, altU = 1022, altI = 1023, altO = 1024, altP = 1025,
                         altA = 1030, altS = 1031, altD = 1032, altF = 1033, altG = 1034,
                         altH = 1035, altJ = 1036, altK = 1037, altL = 1038, altZ = 1044,
                         altX = 1045, altC = 1046, altV = 1047, altB = 1048, altN = 1049,
                         altM = 1050;
// Alt + 1 ... Alt + 9, Alt + 0: 1120 ... 1129.
inline constexpr KeyCode alt1 = 1120, alt2 = 1121, alt3 = 1122, alt4 = 1123, alt5 = 1124,
                         alt6 = 1125, alt7 = 1126, alt8 = 1127, alt9 = 1128, alt0 = 1129;
}  // namespace key

KeyCode readKey();
// Drops the keys typed ahead; pasted keys are text the user wants, never dropped.
void flushKeys();
// The last key readKey gave came from a paste / is the first key of a paste. Pasted text
// arrives as ordinary characters (CP437), 13 for a line end and 9 for a tab.
bool lastKeyPasted();
bool lastKeyBeginsPaste();

extern bool mouseActive;
void mouseShow();
void mouseHide();
void mousePoll(int& column, int& row, int& buttons);
void mouseMoveTo(int column, int row);
// The wheel's steps since the last call while the pointer is shown: negative up.
int mouseWheel();
