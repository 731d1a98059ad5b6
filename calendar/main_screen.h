// The main screen: the month grid in its frame, the date line, the day count, the clock,
// the help panel, the input box, the push buttons and the focus ring.
#pragma once

#include <array>
#include <string_view>

#include "calendar/shell_state.h"
#include "date/calendar_date.h"
#include "screen/input.h"
#include "screen/push_button.h"

// The screen's own state lives in the shell's record (calendarState.screen).
void resetMainScreenState();

inline constexpr int kHelpLineCount = 39;
inline constexpr int kHelpVisibleLines = 11;
inline constexpr int kLastScrollTop = kHelpLineCount - kHelpVisibleLines;  // 28
extern const std::array<const char*, kHelpLineCount> helpLines;

enum class MainButton { vista, vaiA, salva, reset, rubrica, blank, diario };
const PushButton& mainButton(MainButton button);

// What a press on a cell of the main screen reaches.
enum class MainSpot {
    none,
    closeBox,
    button,    // released on it: its command
    arrow,     // the month and year arrows: their command at once
    scrollUp,  // the help panel's arrows and track repeat while the button is held
    scrollDown,
    scrollTrack,
    grid,  // a day of the month grid
};

// The elements of the focus ring, in ring order: where each is drawn, where the text
// cursor stands when it has the focus, and its command (Enter on it, or a click).
struct MainElement {
    MainSpot kind;
    std::string_view label;  // drawn at column, row; its cells are the hot spot
    int column, row;
    int cursorColumn;  // on the same row
    KeyCode command;
    MainButton button;  // for kind button
};
inline constexpr int kFocusCount = 14;
const MainElement& focusElement(int focusIndex);

struct MainHit {
    MainSpot kind = MainSpot::none;
    const MainElement* element = nullptr;  // the element pressed, for the ring's kinds
};
// The hot spot under a press. While the button was already down (a drag) the help
// panel's track is wider.
MainHit mainHotSpot(int column, int row, bool dragging);

// The help panel: its box, the text inside, the scroll bar on its right edge.
inline constexpr int kHelpLeft = 44, kHelpTop = 4, kHelpInside = 28;
inline constexpr int kScrollColumn = 73, kTrackTop = 6, kTrackBottom = 14;
// The month grid: the cells a press may read a day number from; day 1 is on its top row.
inline constexpr int kGridLeft = 4, kGridRight = 37, kGridTop = 8, kGridBottom = 18;

// The input box of the date commands: the typed date and the messages start after the
// prompt, on its two inside rows.
inline constexpr int kInputBoxLeft = 44, kInputBoxTop = 20, kInputBoxInside = 28;
inline constexpr int kInputTextColumn = kInputBoxLeft + 3;
inline constexpr int kInputTextWidth = kInputBoxInside - 2;
inline constexpr int kInputFirstRow = kInputBoxTop + 1, kInputSecondRow = kInputBoxTop + 2;

void drawCalendarFrame();
void drawMonth(const CalendarDate& date);
void drawDayCount(const CalendarDate& date);
void drawClock();
void drawInputBox();
void drawHelpPanel(int scrollTop);
void drawFocus();
void drawCloseBox();
void drawCloseBoxPressed();  // holds 200 ms
// A press on the close box: pressed, a pause, normal again.
void pressCloseBox();
void drawMainButton(MainButton button);
void drawMainButtonPressed(MainButton button);  // holds 200 ms

// A button chosen from the keyboard: pressed, a pause, normal again.
void pressMainButton(MainButton button);
// A mouse press on a button's hot spot: 1 when released on it.
int trackMainButton(MainButton button);

// A click on the grid: 1 when it asks for the diary of the current day; a click on
// another day of the month moves there and redraws the grid.
int dayAtClick(int column, int row, CalendarDate& date);
