#include "calendar/main_screen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/date_state.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"

MainScreenState mainScreen;

void resetMainScreenState() {
    mainScreen = MainScreenState{};
}

namespace {

constexpr int kBlack = 0, kBlue = 1, kGreen = 2, kRed = 4, kMagenta = 5, kLightGrey = 7,
              kWhite = 15;

std::string repeat(int n, char c) {
    return std::string(static_cast<size_t>(n), c);
}

std::string format(const char* fmt, auto... values) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, values...);
    return text;
}

constexpr std::array<MainButtonLook, 7> kButtons = {{
    {" Vista ", 5, 4, kMagenta, kLightGrey, 1},
    {" Vai a ", 44, 18, kRed, kGreen, 8},
    {" Salva ", 55, 18, kRed, kGreen, 9},
    {" Reset ", 66, 18, kRed, kGreen, 10},
    {" Rubrica ", 3, 24, kRed, kGreen, 11},
    {"         ", 16, 24, kRed, kGreen, 12},
    {" Diario  ", 29, 24, kRed, kGreen, 13},
}};

struct CursorPlace {
    int column, row;
};
constexpr std::array<CursorPlace, 14> kFocusCursor = {{
    {2, 1},
    {6, 4},
    {15, 4},
    {25, 4},
    {31, 4},
    {36, 4},
    {73, 5},
    {73, 15},
    {45, 18},
    {56, 18},
    {67, 18},
    {4, 24},
    {17, 24},
    {30, 24},
}};

// Frame rows: left edge, a fill repeated, the joints, right edge.
std::string gridRow(char fill, char joint) {
    std::string row = "\xBA";
    for (int i = 0; i < 6; ++i) row += repeat(4, fill) + joint;
    return row + repeat(5, fill) + "\xBA";
}

void drawHelpBox() {
    putStringAt(44, 4, "\xDA" + repeat(28, '\xC4') + "\xBF", kLightGrey, kBlue);
    for (int row = 5; row <= 15; ++row)
        putStringAt(44, row, "\xB3" + repeat(28, ' '), kLightGrey, kBlue);
    putStringAt(44, 16, "\xC0" + repeat(28, '\xC4') + "\xD9", kLightGrey, kBlue);
    putStringAt(73, 5, "\x18", kLightGrey, kBlack);
    putStringAt(73, 15, "\x19", kLightGrey, kBlack);
}

}  // namespace

const MainButtonLook& mainButtonLook(MainButton button) {
    return kButtons[static_cast<size_t>(button)];
}

bool inHotSpot(MainButton button, int column, int row) {
    if (button == MainButton::blank) return false;
    const MainButtonLook& b = mainButtonLook(button);
    return row == b.row && column >= b.column &&
           column < b.column + static_cast<int>(b.label.size());
}

void drawCalendarFrame() {
    mouseHide();
    const std::string blankRow = "\xBA" + repeat(35, ' ') + "\xBA";
    putStringAt(3, 2, "\xC9" + repeat(35, '\xCD') + "\xBB", kMagenta, kLightGrey);
    for (int row : {3, 4, 5, 20, 21}) putStringAt(3, row, blankRow, kMagenta, kLightGrey);
    putStringAt(3, 6, "\xBA" + repeat(31, ' ') + "Dom \xBA", kMagenta, kLightGrey);
    putStringAt(5, 6, "Lun  Mar  Mer  Gio  Ven  Sab", kMagenta, kLightGrey);
    putStringAt(3, 7, gridRow('\xC4', '\xC2'), kMagenta, kLightGrey);
    for (int row = 8; row <= 18; row += 2)
        putStringAt(3, row, gridRow(' ', '\xB3'), kMagenta, kLightGrey);
    for (int row = 9; row <= 17; row += 2)
        putStringAt(3, row, gridRow('\xC4', '\xC5'), kMagenta, kLightGrey);
    putStringAt(3, 19, gridRow('\xC4', '\xC1'), kMagenta, kLightGrey);
    putStringAt(3, 22, "\xC8" + repeat(35, '\xCD') + "\xBC", kMagenta, kLightGrey);
    drawMainButton(MainButton::vista);
    drawFocus();
    mouseShow();
}

void drawMonth(const CalendarDate& date) {
    mouseHide();
    putStringAt(16, 4, format("%-9s", monthNames[date.month]), kBlack, kGreen);
    putStringAt(32, 4, format("%04d", date.year), kBlack, kGreen);
    putStringAt(15, 4, "+", kLightGrey, kBlue);
    putStringAt(25, 4, "-", kLightGrey, kBlue);
    putStringAt(31, 4, "+", kLightGrey, kBlue);
    putStringAt(36, 4, "-", kLightGrey, kBlue);

    putStringAt(44, 2, repeat(32, ' '), kBlack, kGreen);
    putStringAt(44, 2,
                format("Oggi %d %s %d %s", date.day, monthNames[date.month], date.year,
                       weekdayNames[date.weekday]),
                kBlack, kGreen);

    if (mainScreen.inputBoxDirty) {
        drawInputBox();
        mainScreen.inputBoxDirty = false;
    }

    // Weekday of every day, counted out from the date's own.
    std::array<int, 32> weekdays{};
    weekdays[date.day] = date.weekday;
    for (int d = date.day - 1; d >= 1; --d)
        weekdays[d] = weekdays[d + 1] == 0 ? 6 : weekdays[d + 1] - 1;
    for (int d = date.day + 1; d <= date.monthLength; ++d)
        weekdays[d] = weekdays[d - 1] == 6 ? 0 : weekdays[d - 1] + 1;

    int row = 6, previousColumn = 7;
    for (int d = 1; d <= date.monthLength; ++d) {
        if (previousColumn == 7) row += 2;
        int column = weekdays[d] == 0 ? 7 : weekdays[d];
        previousColumn = column;
        std::string number = format(d < 10 ? " %d" : "%d", d);
        if (d == date.day)
            putStringAt(5 * column, row, number, kWhite, kBlack);
        else if (column == 7)
            putStringAt(5 * column, row, number, kMagenta, kLightGrey);
        else
            putStringAt(5 * column, row, number, kBlack, kLightGrey);
    }
    drawDayCount(date);
    mouseShow();
}

void drawDayCount(const CalendarDate& date) {
    putStringAt(6, 20,
                format("numero di giorni tra %02d/%02d/%04d", previousDate.day,
                       previousDate.month + 1, previousDate.year),
                kBlue, kLightGrey);
    putStringAt(6, 21,
                format("e %02d/%02d/%04d: %-9ld", date.day, date.month + 1, date.year,
                       std::labs(static_cast<long>(dayCount))),
                kBlue, kLightGrey);
}

void drawClock() {
    int hour, minute, second, hundredths;
    getSystemTime(hour, minute, second, hundredths);
    putStringAt(66, 24, format("%02d:%02d:%02d", hour, minute, second), kBlack, kGreen);
}

void drawInputBox() {
    putStringAt(44, 20, "\xDA" + repeat(28, '\xC4') + "\xBF", kLightGrey, kBlack);
    putStringAt(44, 21, "\xB3" + repeat(28, ' ') + "\xB3", kLightGrey, kBlack);
    putStringAt(44, 22, "\xB3" + repeat(28, ' ') + "\xB3", kLightGrey, kBlack);
    putStringAt(44, 23, "\xC0" + repeat(28, '\xC4') + "\xD9", kLightGrey, kBlack);
    putStringAt(45, 21, "\\>", kLightGrey, kBlack);
}

void drawHelpPanel(int scrollTop) {
    if (!mainScreen.helpBoxDrawn) {
        drawHelpBox();
        mainScreen.helpBoxDrawn = true;
    }
    for (int i = 0; i < kHelpVisibleLines; ++i)
        putStringAt(45, 5 + i, format("%-28s", helpLines[scrollTop + i]), kLightGrey, kBlue);
    int t = scrollTop / 4;
    if (scrollTop >= 1 && scrollTop <= 3) t = 1;
    for (int row = 6; row <= 14; ++row) {
        bool thumb = row == 6 + t || row == 7 + t;
        putStringAt(73, row, thumb ? "\xDB" : "\xB0", kLightGrey, kBlack);
    }
}

void drawFocus() {
    putStringAt(5, 4, " ", kBlack, kMagenta);
    putStringAt(11, 4, " ", kBlack, kMagenta);
    for (int column : {44, 50, 55, 61, 66, 72}) putStringAt(column, 18, " ", kBlack, kRed);
    for (int column : {3, 11, 16, 24, 29, 37}) putStringAt(column, 24, " ", kBlack, kRed);
    const CursorPlace& place = kFocusCursor[static_cast<size_t>(mainScreen.focusIndex)];
    gotoXY(place.column, place.row);
    for (const MainButtonLook& b : kButtons) {
        if (b.focusIndex != mainScreen.focusIndex) continue;
        int last = b.column + static_cast<int>(b.label.size()) - 1;
        putStringAt(b.column, b.row, "\x10", kBlack, b.labelBackground);
        putStringAt(last, b.row, "\x11", kBlack, b.labelBackground);
    }
}

void drawCloseBox() {
    putStringAt(1, 1, "[\xFE]", kBlue, kGreen);
}

void drawCloseBoxPressed() {
    putStringAt(1, 1, "[ ]", kBlue, kGreen);
    delayMs(200);
}

void drawMainButton(MainButton button) {
    const MainButtonLook& b = mainButtonLook(button);
    drawButton(b.label, b.column, b.row, kLightGrey, b.labelBackground, b.surface);
}

void drawMainButtonPressed(MainButton button) {
    const MainButtonLook& b = mainButtonLook(button);
    drawButtonPressed(b.label, b.column, b.row, kLightGrey, b.labelBackground, b.surface);
    delayMs(200);
}

void pressMainButton(MainButton button) {
    mouseHide();
    drawMainButtonPressed(button);
    delayMs(100);
    drawMainButton(button);
    drawFocus();
    mouseShow();
}

int trackMainButton(MainButton button) {
    setCursorShape(CursorShape::hidden);
    mouseHide();
    drawMainButtonPressed(button);
    mouseShow();
    // A terminal can lose the release: a key or a pointer gone also ends the wait.
    int column = 0, row = 0, buttons = 0;
    do {
        mousePoll(column, row, buttons);
    } while (buttons != 0 && mouseActive && !keyPressed());
    mouseHide();
    drawMainButton(button);
    drawFocus();
    mouseShow();
    setCursorShape(CursorShape::normal);
    return inHotSpot(button, column, row) ? 1 : 0;
}

int dayAtClick(int column, int row, CalendarDate& date) {
    if (row % 2 != 0) return 0;
    int start;
    switch (column % 5) {
        case 1:
            start = column - 1;
            break;
        case 2:
            start = column - 2;
            break;
        case 4:
            start = column + 1;
            break;
        case 0:
            start = column;
            break;
        default:
            return 0;  // a separator
    }
    int value = 0;
    bool digits = false;
    for (int c = start; c <= start + 1; ++c) {
        int ch = charAt(c, row);
        if (ch == ' ' && !digits) continue;
        if (ch < '0' || ch > '9') break;
        value = value * 10 + (ch - '0');
        digits = true;
    }
    if (!digits || value == 0) return 0;
    if (value == date.day) return 1;
    // Only a day of the shown month can be on the grid; guard against a stray cell.
    if (value > date.monthLength) return 0;
    moveToDate(TargetDate{date.year, date.month, static_cast<int16_t>(value)}, date);
    drawMonth(date);
    return 0;
}
