// The main screen: the month grid in its frame, the date line, the day count, the clock,
// the help panel, the input box, the push buttons and the focus ring.
#pragma once

#include <array>
#include <string_view>

#include "date/calendar_date.h"

// The screen's own state, one of each.
struct MainScreenState {
    int focusIndex = 1;          // 0-13, see the focus ring
    int scrollTop = 0;           // first help line shown, 0-28
    bool inputBoxDirty = false;  // the input box holds a message the next drawMonth clears
    bool helpBoxDrawn = false;
};
extern MainScreenState mainScreen;
void resetMainScreenState();

inline constexpr int kHelpLineCount = 39;
inline constexpr int kHelpVisibleLines = 11;
inline constexpr int kLastScrollTop = kHelpLineCount - kHelpVisibleLines;  // 28
extern const std::array<const char*, kHelpLineCount> helpLines;

enum class MainButton { vista, vaiA, salva, reset, rubrica, blank, diario };

struct MainButtonLook {
    std::string_view label;
    int column, row;
    int labelBackground;  // foreground is light grey; surface as the screen map says
    int surface;
    int focusIndex;
};
const MainButtonLook& mainButtonLook(MainButton button);
// The hot spot: the label's cells. The blank button has none.
bool inHotSpot(MainButton button, int column, int row);

void drawCalendarFrame();
void drawMonth(const CalendarDate& date);
void drawDayCount(const CalendarDate& date);
void drawClock();
void drawInputBox();
void drawHelpPanel(int scrollTop);
void drawFocus();
void drawCloseBox();
void drawCloseBoxPressed();  // holds 200 ms
void drawMainButton(MainButton button);
void drawMainButtonPressed(MainButton button);  // holds 200 ms

// A button chosen from the keyboard: pressed, a pause, normal again.
void pressMainButton(MainButton button);
// A mouse press on a button's hot spot: 1 when released on it.
int trackMainButton(MainButton button);

// A click on the grid: 1 when it asks for the diary of the current day; a click on
// another day of the month moves there and redraws the grid.
int dayAtClick(int column, int row, CalendarDate& date);
