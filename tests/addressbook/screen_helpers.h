// Reading the address-book screens back in tests: box titles and lines, values, marks.
#pragma once

#include <string>

#include "platform/console.h"
#include "platform/headless/headless.h"

// One key, or UTF-8 text typed as CP437 keys, for the screen to read next.
inline void press(int k) {
    headless::key(k);
}
inline void type(const char* utf8) {
    headless::text(utf8);
}
inline std::string trimmed(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}
// The title of a box on its top border: a message box on row 9, a question on row 8.
inline std::string titleOnRow(int row) {
    std::string t = headless::textAt(25, row, 32);
    return t.substr(0, t.find("\u2550"));
}
inline std::string messageTitle() {
    return titleOnRow(9);
}
inline std::string questionTitle() {
    return titleOnRow(8);
}
inline std::string boxLine2() {
    return trimmed(headless::textAt(25, 11, 32));
}
inline std::string boxLine3() {
    return trimmed(headless::textAt(25, 12, 32));
}
// A message box or question is on the screen now (its left border at column 23).
inline bool boxOpen() {
    std::string c = headless::textAt(23, 11, 1);
    return c == "\u2551";
}
// Lets the screen drop pending keys before the next ones arrive: flushKeys stops at a
// mouse state, which the next mouse poll then takes.
inline void settle() {
    headless::mouseAt(1, 25, 0);
}
inline std::string shown(int column, int row, int width) {
    return trimmed(headless::textAt(column, row, width));
}
// What the browse form shows: the surname value and the position counter.
inline std::string shownSurname() {
    return shown(11, 7, 29);
}
inline std::string shownCounter() {
    return shown(70, 4, 9);
}
inline bool cursorAt(int column, int row) {
    return cursorColumn() == column && cursorRow() == row;
}
