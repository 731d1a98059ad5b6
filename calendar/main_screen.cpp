#include "calendar/main_screen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/moves.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/pointer_guard.h"

void resetMainScreenState() {
    calendarState.screen = MainScreenState{};
}

namespace {

using enum PcColour;

constexpr int kAfterPressMs = 100;  // after the pressed look, before the normal one

// The help panel: its box, the text inside, the scroll bar on its right edge.
constexpr int kHelpLeft = 44, kHelpTop = 4, kHelpInside = 28;
constexpr int kScrollColumn = 73, kTrackTop = 6, kTrackBottom = 14;
// The month grid: the cells a press may read a day number from.
constexpr int kGridLeft = 4, kGridRight = 37, kGridTop = 8, kGridBottom = 18;

std::string repeat(int n, char c) {
    return std::string(static_cast<size_t>(n), c);
}

std::string format(const char* fmt, auto... values) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, values...);
    return text;
}

// Labels light grey; the marks black on the label's colour.
constexpr PushButton mainButtonAt(std::string_view label, int column, int row, PcColour background,
                                  PcColour surface) {
    return PushButton{label, column, row, lightGrey, background, surface, black};
}
constexpr std::array<PushButton, 7> kButtons = {{
    mainButtonAt(" Vista ", 5, 4, magenta, lightGrey),
    mainButtonAt(" Vai a ", 44, 18, red, green),
    mainButtonAt(" Salva ", 55, 18, red, green),
    mainButtonAt(" Reset ", 66, 18, red, green),
    mainButtonAt(" Rubrica ", 3, 24, red, green),
    mainButtonAt("         ", 16, 24, red, green),
    mainButtonAt(" Diario  ", 29, 24, red, green),
}};

constexpr MainElement buttonElement(MainButton b, KeyCode command) {
    const PushButton& p = kButtons[static_cast<size_t>(b)];
    return MainElement{MainSpot::button, p.label, p.column, p.row, p.column + 1, command, b};
}
constexpr MainElement element(MainSpot kind, std::string_view label, int column, int row,
                              int cursorColumn, KeyCode command) {
    return MainElement{kind, label, column, row, cursorColumn, command, MainButton::blank};
}

constexpr std::array<MainElement, kFocusCount> kRing = {{
    element(MainSpot::closeBox, "[■]"_cp, 1, 1, 2, key::esc),
    buttonElement(MainButton::vista, key::altM),
    element(MainSpot::arrow, "+", 15, 4, 15, key::ctrlW),
    element(MainSpot::arrow, "-", 25, 4, 25, key::ctrlQ),
    element(MainSpot::arrow, "+", 31, 4, 31, key::ctrlX),
    element(MainSpot::arrow, "-", 36, 4, 36, key::ctrlZ),
    element(MainSpot::scrollUp, "↑"_cp, kScrollColumn, 5, kScrollColumn, key::pgUp),
    element(MainSpot::scrollDown, "↓"_cp, kScrollColumn, 15, kScrollColumn, key::pgDn),
    buttonElement(MainButton::vaiA, key::f7),
    buttonElement(MainButton::salva, key::f2),
    buttonElement(MainButton::reset, key::f3),
    buttonElement(MainButton::rubrica, key::f10),
    buttonElement(MainButton::blank, key::enter),  // Enter on it stays Enter: nothing
    buttonElement(MainButton::diario, key::f6),
}};

const MainElement& closeBox() {
    return kRing[0];
}

bool onElement(const MainElement& e, int column, int row) {
    return row == e.row && column >= e.column &&
           column < e.column + static_cast<int>(e.label.size());
}

// Frame rows: left edge, a fill repeated, the joints, right edge.
std::string gridRow(char fill, char joint) {
    std::string row(1, glyph::doubleVertical);
    for (int i = 0; i < 6; ++i) row += repeat(4, fill) + joint;
    return row + repeat(5, fill) + glyph::doubleVertical;
}

void drawHelpBox() {
    putStringAt(kHelpLeft, kHelpTop, frameTop(kSingleFrame, kHelpInside), lightGrey, blue);
    // The right edge is the scroll bar.
    for (int row = kHelpTop + 1; row <= kHelpTop + 11; ++row)
        putStringAt(kHelpLeft, row, glyph::singleVertical + repeat(kHelpInside, ' '), lightGrey,
                    blue);
    putStringAt(kHelpLeft, kHelpTop + 12, frameBottom(kSingleFrame, kHelpInside), lightGrey, blue);
    for (const MainElement& e : kRing)
        if (e.kind == MainSpot::scrollUp || e.kind == MainSpot::scrollDown)
            putStringAt(e.column, e.row, e.label, lightGrey, black);
}

}  // namespace

const PushButton& mainButton(MainButton button) {
    return kButtons[static_cast<size_t>(button)];
}

const MainElement& focusElement(int focusIndex) {
    return kRing[static_cast<size_t>(focusIndex)];
}

MainHit mainHotSpot(int column, int row, bool dragging) {
    for (const MainElement& e : kRing) {
        if (!onElement(e, column, row)) continue;
        if (e.kind == MainSpot::button && e.button == MainButton::blank) break;
        return MainHit{e.kind, &e};
    }
    if (row >= kGridTop && row <= kGridBottom && column >= kGridLeft && column <= kGridRight)
        return MainHit{MainSpot::grid, nullptr};
    bool onTrack = column == kScrollColumn ||
                   (dragging && column >= kScrollColumn - 2 && column <= kScrollColumn + 2);
    if (row >= kTrackTop && row <= kTrackBottom && onTrack)
        return MainHit{MainSpot::scrollTrack, nullptr};
    return MainHit{};
}

void drawCalendarFrame() {
    PointerHidden hidden;
    const PcColour fg = magenta, bg = lightGrey;
    const std::string blankRow = frameSide(kDoubleFrame, 35);
    putStringAt(3, 2, frameTop(kDoubleFrame, 35), fg, bg);
    for (int row : {3, 4, 5, 20, 21}) putStringAt(3, row, blankRow, fg, bg);
    putStringAt(3, 6, glyph::doubleVertical + repeat(31, ' ') + "Dom " + glyph::doubleVertical, fg,
                bg);
    putStringAt(5, 6, "Lun  Mar  Mer  Gio  Ven  Sab", fg, bg);
    putStringAt(3, 7, gridRow(glyph::singleHorizontal, glyph::singleTeeDown), fg, bg);
    for (int row = 8; row <= 18; row += 2)
        putStringAt(3, row, gridRow(' ', glyph::singleVertical), fg, bg);
    for (int row = 9; row <= 17; row += 2)
        putStringAt(3, row, gridRow(glyph::singleHorizontal, glyph::singleCross), fg, bg);
    putStringAt(3, 19, gridRow(glyph::singleHorizontal, glyph::singleTeeUp), fg, bg);
    putStringAt(3, 22, frameBottom(kDoubleFrame, 35), fg, bg);
    drawMainButton(MainButton::vista);
    drawFocus();
}

void drawMonth(const CalendarDate& date) {
    PointerHidden hidden;
    putStringAt(16, 4, format("%-9s", monthNames[date.month]), black, green);
    putStringAt(32, 4, format("%04d", date.year), black, green);
    for (const MainElement& e : kRing)
        if (e.kind == MainSpot::arrow) putStringAt(e.column, e.row, e.label, lightGrey, blue);

    putStringAt(44, 2, repeat(32, ' '), black, green);
    putStringAt(44, 2,
                format("Oggi %d %s %d %s", date.day, monthNames[date.month], date.year,
                       weekdayNames[date.weekday]),
                black, green);

    if (calendarState.screen.inputBoxDirty) {
        drawInputBox();
        calendarState.screen.inputBoxDirty = false;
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
            putStringAt(5 * column, row, number, white, black);
        else if (column == 7)
            putStringAt(5 * column, row, number, magenta, lightGrey);
        else
            putStringAt(5 * column, row, number, black, lightGrey);
    }
    drawDayCount(date);
}

void drawDayCount(const CalendarDate& date) {
    putStringAt(6, 20,
                format("numero di giorni tra %02d/%02d/%04d", calendarState.previousDate.day,
                       calendarState.previousDate.month + 1, calendarState.previousDate.year),
                blue, lightGrey);
    putStringAt(6, 21,
                format("e %02d/%02d/%04d: %-9ld", date.day, date.month + 1, date.year,
                       std::labs(static_cast<long>(calendarState.dayCount))),
                blue, lightGrey);
}

void drawClock() {
    int hour, minute, second, hundredths;
    getSystemTime(hour, minute, second, hundredths);
    putStringAt(66, 24, format("%02d:%02d:%02d", hour, minute, second), black, green);
}

void drawInputBox() {
    drawFrame(kInputBoxLeft, kInputBoxTop, kInputBoxInside, 2, kSingleFrame, lightGrey, black);
    putStringAt(kInputBoxLeft + 1, kInputFirstRow, "\\>", lightGrey, black);
}

void drawHelpPanel(int scrollTop) {
    if (!calendarState.screen.helpBoxDrawn) {
        drawHelpBox();
        calendarState.screen.helpBoxDrawn = true;
    }
    for (int i = 0; i < kHelpVisibleLines; ++i)
        putStringAt(kHelpLeft + 1, kHelpTop + 1 + i, format("%-28s", helpLines[scrollTop + i]),
                    lightGrey, blue);
    int t = scrollTop / 4;
    if (scrollTop >= 1 && scrollTop <= 3) t = 1;
    for (int row = kTrackTop; row <= kTrackBottom; ++row) {
        bool thumb = row == kTrackTop + t || row == kTrackTop + 1 + t;
        putStringAt(kScrollColumn, row,
                    std::string(1, thumb ? glyph::fullBlock : glyph::lightShade), lightGrey, black);
    }
}

void drawFocus() {
    const MainElement& focused = focusElement(calendarState.screen.focusIndex);
    drawFocusMarks(kButtons,
                   focused.kind == MainSpot::button ? static_cast<int>(focused.button) : -1);
    gotoXY(focused.cursorColumn, focused.row);
}

void drawCloseBox() {
    putStringAt(closeBox().column, closeBox().row, closeBox().label, blue, green);
}

void drawCloseBoxPressed() {
    putStringAt(closeBox().column, closeBox().row, "[ ]", blue, green);
    delayMs(kButtonPressedMs);
}

void pressCloseBox() {
    PointerHidden hidden;
    drawCloseBoxPressed();
    delayMs(kAfterPressMs);
    drawCloseBox();
}

void drawMainButton(MainButton button) {
    drawPushButton(mainButton(button));
}

void drawMainButtonPressed(MainButton button) {
    drawPushButtonPressed(mainButton(button));
    delayMs(kButtonPressedMs);
}

void pressMainButton(MainButton button) {
    PointerHidden hidden;
    playPress(mainButton(button), kButtonPressedMs + kAfterPressMs);
    drawFocus();
}

int trackMainButton(MainButton button) {
    setCursorShape(CursorShape::hidden);
    bool clicked = trackPress(mainButton(button), kButtonPressedMs);
    {
        PointerHidden hidden;
        drawFocus();
    }
    setCursorShape(CursorShape::normal);
    return clicked ? 1 : 0;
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
