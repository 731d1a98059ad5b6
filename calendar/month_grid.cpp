// The month in its frame: the frame with the weekday names, the header fields, the date
// line, the day numbers, the day-count lines, and a press on a day.
#include <array>
#include <cstdlib>

#include "calendar/main_screen.h"
#include "calendar/moves.h"
#include "calendar/screen_text.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/pointer_guard.h"

namespace {

using enum PcColour;

// Frame rows: left edge, a fill repeated, the joints, right edge.
std::string gridRow(char fill, char joint) {
    // Every row comes to 37 characters, 1 + 6 * 5 + 5 + 1, and fills columns 3 to 39. The joints
    // fall on columns 8, 13 and so on to 33; dayAtClick counts on these places.
    std::string row(1, glyph::doubleVertical);
    for (int i = 0; i < 6; ++i) row += repeat(4, fill) + joint;
    return row + repeat(5, fill) + glyph::doubleVertical;
}

void drawHeader(const CalendarDate& date) {
    // Months count from 0. Padding to nine cells fills columns 16 to 24, exactly the gap between
    // the arrows at 15 and 25, and wipes a longer name drawn before.
    putStringAt(16, 4, format("%-9s", monthNames[date.month]), black, green);
    putStringAt(32, 4, format("%04d", date.year), black, green);
    for (int i = 0; i < kFocusCount; ++i) {
        const MainElement& e = focusElement(i);
        // The arrows stand on row 4, which drawCalendarFrame blanks, so they are drawn again with
        // each header.
        if (e.kind == MainSpot::arrow) putStringAt(e.column, e.row, e.label, lightGrey, blue);
    }
    // The new line may be shorter than the old one, so it is blanked first. 32 cells hold the
    // longest text: "Oggi 30 SETTEMBRE 2020 Mercoledi" is exactly 32.
    putStringAt(44, 2, repeat(32, ' '), black, green);
    putStringAt(44, 2,
                format("Oggi %d %s %d %s", date.day, monthNames[date.month], date.year,
                       weekdayNames[date.weekday]),
                black, green);
}

// The weekday of every day, counted out from the date's own.
std::array<int, 32> weekdaysOf(const CalendarDate& date) {
    // Indexed by day number, so entry 0 stays unused. With day 10 a Wednesday (3), days 9, 8 and 7
    // get 2, 1 and 0, and day 6 wraps round to 6, Saturday.
    std::array<int, 32> weekdays{};
    weekdays[date.day] = date.weekday;
    for (int d = date.day - 1; d >= 1; --d)
        weekdays[d] = weekdays[d + 1] == 0 ? 6 : weekdays[d + 1] - 1;
    for (int d = date.day + 1; d <= date.monthLength; ++d)
        weekdays[d] = weekdays[d - 1] == 6 ? 0 : weekdays[d - 1] + 1;
    return weekdays;
}

// Monday in the first column, Sunday in the seventh; a week a grid row.
void drawDays(const CalendarDate& date) {
    const std::array<int, 32> weekdays = weekdaysOf(date);
    // Starting two rows above the grid with a finished week makes day 1 step down to row 8,
    // whatever its weekday. A 31-day month starting on Sunday needs all six rows and ends on row
    // 18.
    int row = kGridTop - 2, previousColumn = 7;
    for (int d = 1; d <= date.monthLength; ++d) {
        if (previousColumn == 7) row += 2;
        int column = weekdays[d] == 0 ? 7 : weekdays[d];
        previousColumn = column;
        // Both forms are two cells wide, so redrawing the same month covers every old number and
        // its highlight without a new frame.
        std::string number = format(d < 10 ? " %d" : "%d", d);
        if (d == date.day)
            putStringAt(5 * column, row, number, white, black);
        else if (column == 7)
            putStringAt(5 * column, row, number, magenta, lightGrey);
        else
            putStringAt(5 * column, row, number, black, lightGrey);
    }
}

}  // namespace

void drawCalendarFrame() {
    PointerHidden hidden;
    const PcColour fg = magenta, bg = lightGrey;
    const std::string blankRow = frameSide(kDoubleFrame, 35);
    putStringAt(3, 2, frameTop(kDoubleFrame, 35), fg, bg);
    for (int row : {3, 4, 5, 20, 21}) putStringAt(3, row, blankRow, fg, bg);
    // "Dom" lands on column 35, 5 * 7, above the Sunday numbers; the other names follow from
    // column 5 in steps of five.
    putStringAt(3, 6, glyph::doubleVertical + repeat(31, ' ') + "Dom " + glyph::doubleVertical, fg,
                bg);
    putStringAt(5, 6, "Lun  Mar  Mer  Gio  Ven  Sab", fg, bg);
    putStringAt(3, 7, gridRow(glyph::singleHorizontal, glyph::singleTeeDown), fg, bg);
    // The blank day rows also erase the numbers of the month shown before, which drawDays alone
    // would leave where the new month has no day.
    for (int row = 8; row <= 18; row += 2)
        putStringAt(3, row, gridRow(' ', glyph::singleVertical), fg, bg);
    for (int row = 9; row <= 17; row += 2)
        putStringAt(3, row, gridRow(glyph::singleHorizontal, glyph::singleCross), fg, bg);
    putStringAt(3, 19, gridRow(glyph::singleHorizontal, glyph::singleTeeUp), fg, bg);
    putStringAt(3, 22, frameBottom(kDoubleFrame, 35), fg, bg);
    // The blank row 4 has just covered this button, so it is drawn again, and the focus after it.
    drawMainButton(MainButton::vista);
    drawFocus();
}

void drawMonth(const CalendarDate& date) {
    PointerHidden hidden;
    drawHeader(date);
    // The flag is dropped once the box is redrawn, so later draws leave the box alone until a new
    // message sets it.
    if (calendarState.screen.inputBoxDirty) {
        drawInputBox();
        calendarState.screen.inputBoxDirty = false;
    }
    drawDays(date);
    drawDayCount(date);
}

void drawDayCount(const CalendarDate& date) {
    putStringAt(6, 20,
                format("numero di giorni tra %02d/%02d/%04d", calendarState.previousDate.day,
                       calendarState.previousDate.month + 1, calendarState.previousDate.year),
                blue, lightGrey);
    // The count is padded to nine cells so that a short one, say 7, covers the digits of an
    // earlier 3652.
    putStringAt(6, 21,
                format("e %02d/%02d/%04d: %-9ld", date.day, date.month + 1, date.year,
                       std::labs(static_cast<long>(calendarState.dayCount))),
                blue, lightGrey);
}

int dayAtClick(int column, int row, CalendarDate& date) {
    // Day numbers stand on even rows, 8 to 18; the odd rows between them are rules.
    if (row % 2 != 0) return 0;
    int start;
    // Finds the first cell of the number from any of the four cells around it: columns 9, 10, 11
    // and 12 all give 10. Column 13 leaves 3, the line between two days.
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
    // The day is read back from the characters on the screen: " 7" skips the blank and gives 7,
    // "12" gives 1 and then 12, and an empty cell leaves digits false.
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
    // Pressing the day that is already current asks for its diary page; this comes before the
    // move, which would make any pressed day current.
    if (value == date.day) return 1;
    // Only a day of the shown month can be on the grid; guard against a stray cell.
    if (value > date.monthLength) return 0;
    // The month stays the same, so drawMonth is enough and the frame is kept.
    moveToDate(TargetDate{date.year, date.month, static_cast<int16_t>(value)}, date);
    drawMonth(date);
    return 0;
}
