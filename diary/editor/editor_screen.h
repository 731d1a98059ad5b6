// The fixed parts of the editor screen: menu bar, status row, rules and the two bars of
// row 25, plus the texts formed once per visit.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "date/calendar_date.h"

inline constexpr int kSymbolRow = 25;
inline constexpr int kSymbolSwitchColumn = 30;
inline constexpr int kClockColumn = 74;

// "5 SETTEMBRE 1997 Venerdi": heads the screen and every printed or exported page.
std::string editorTitle(const CalendarDate& date);
// "%02d%02d%04d.dat" of the day, month 1-12 and year.
std::string editorPageKey(const CalendarDate& date);

// Rows 1-3 and 24 on a screen cleared white on blue; the cursor ends on row 24's end.
void drawEditorFrame(std::string_view title);
// The close box: pressed shows "[ ]", normal the square between the brackets.
void drawCloseBox(bool pressed);

// Columns 1-73 of row 2 white-on-blue blanks; the clock's cells are left alone.
void clearStatusRow();

// The symbols of a set (1 or 2), at columns 4, 6, ..., 26 of row 25.
const std::array<uint8_t, 12>& symbolSetCodes(int set);
// The symbol under a column of row 25, or 0 when the column shows none.
int symbolAtColumn(int set, int column);
void drawSymbolBar();
// The colour key (Alt+1/2/3, Alt+8/9/0) a click on a column of row 25 stands for, or 0.
int colourKeyAtColumn(int column);
void drawColourBar();

// The clock at a cell, redrawn only when the minute changed since it was last drawn.
void drawEditorClock(int column, int row);
// F5: the clock on or off; turning it off blanks its cells at once.
void toggleEditorClock();
