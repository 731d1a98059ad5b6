/*
 * Checks what the calendar's main screen leaves on the headless display: characters, colour
 * attributes, cursor position and the sum of simulated delays. A whole screen comes either from
 * start(), which sets the fake clock and runs the start-up, or from showMonth(), which draws just
 * the frame and one month. Moves and drawing calls share calendarState, so a test changes that
 * state first, then draws, then reads cells back by column and row, both counted from 1. Mouse and
 * keyboard tests queue their events before the call that consumes them.
 */
#include "calendar/main_screen.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "calendar/main_loop.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/calendar/calendar_support.h"
#include "tests/support/screen_test.h"

namespace {

class MainScreen : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        resetMainScreenState();
        // googletest allows one stderr capture at a time and aborts on a second, so this one has
        // to be closed again in TearDown.
        testing::internal::CaptureStderr();  // the ARKIV lines of start-up
    }
    void TearDown() override {
        // The returned text is dropped; the call matters because it ends the capture and lets the
        // next SetUp open its own.
        testing::internal::GetCapturedStderr();
        ScreenTest::TearDown();
    }
    // The start-up screen of the fake clock's date.
    void start(int year, int month, int day) {
        // The clock must be set before startCalendar runs, since start-up takes its date from it.
        // Month counts from 1 here, so 9 is September, while calendarDate() and TargetDate count
        // from 0 and use 8.
        headless::setDate(year, month, day);
        headless::setTime(12, 0, 0);
        startCalendar();
    }
    // A plain screen of one month, without start-up.
    void showMonth(const CalendarDate& date) {
        // Foreground 7 on background 2 gives attribute 0x27, the same surface colour the start-up
        // test expects. Both are set before clearScreen, which fills the screen with the current
        // colours.
        setTextColor(7);
        setTextBackground(2);
        clearScreen();
        // Stored before the frame is drawn, because drawCalendarFrame is given no date of its own.
        calendarState.date = date;
        drawCalendarFrame();
        drawMonth(calendarState.date);
    }
};

// 5 September 1997, right after start: every character of the screen.
const char* const kStartScreen1997[25] = {
    "[■]                                                                             ",
    "  ╔═══════════════════════════════════╗    Oggi 5 SETTEMBRE 1997 Venerdi        ",
    "  ║                                   ║                                         ",
    "  ║ ►Vista◄▄  +SETTEMBRE-     +1997-  ║    ┌────────────────────────────┐       ",
    "  ║  ▀▀▀▀▀▀▀                          ║    │  velmora  versione 1.2     ↑       ",
    "  ║ Lun  Mar  Mer  Gio  Ven  Sab  Dom ║    │                            █       ",
    "  ║────┬────┬────┬────┬────┬────┬─────║    │ agenda e calendario        █       ",
    "  ║  1 │  2 │  3 │  4 │  5 │  6 │  7  ║    │ perpetuo con rubrica       ░       ",
    "  ║────┼────┼────┼────┼────┼────┼─────║    │                            ░       ",
    "  ║  8 │  9 │ 10 │ 11 │ 12 │ 13 │ 14  ║    │ Studio Velmora             ░       ",
    "  ║────┼────┼────┼────┼────┼────┼─────║    │ via dei Calzolai 12        ░       ",
    "  ║ 15 │ 16 │ 17 │ 18 │ 19 │ 20 │ 21  ║    │ 40125 Bologna              ░       ",
    "  ║────┼────┼────┼────┼────┼────┼─────║    │                            ░       ",
    "  ║ 22 │ 23 │ 24 │ 25 │ 26 │ 27 │ 28  ║    │ Uso libero per scopi       ░       ",
    "  ║────┼────┼────┼────┼────┼────┼─────║    │ personali; è vietata la    ↓       ",
    "  ║ 29 │ 30 │    │    │    │    │     ║    └────────────────────────────┘       ",
    "  ║────┼────┼────┼────┼────┼────┼─────║                                         ",
    "  ║    │    │    │    │    │    │     ║     Vai a ▄    Salva ▄    Reset ▄       ",
    "  ║────┴────┴────┴────┴────┴────┴─────║     ▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀       ",
    "  ║  numero di giorni tra 19/02/1971  ║    ┌────────────────────────────┐       ",
    "  ║  e 05/09/1997: 9695               ║    │\\>                          │       ",
    "  ╚═══════════════════════════════════╝    │                            │       ",
    "                                           └────────────────────────────┘       ",
    "   Rubrica ▄            ▄    Diario  ▄                                          ",
    "   ▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀    ▀▀▀▀▀▀▀▀▀                                          ",
};

TEST_F(MainScreen, StartUpScreenOfFiveSeptember1997) {
    start(1997, 9, 5);
    // Screen rows run from 1 to 25 and the table from 0, hence the row - 1.
    for (int row = 1; row <= 25; ++row)
        EXPECT_EQ(headless::rowText(row), kStartScreen1997[row - 1]) << "row " << row;
    EXPECT_EQ(cursorColumn(), 6);  // focus on Vista
    EXPECT_EQ(cursorRow(), 4);

    // In attr the high hex digit is the background and the low one the foreground: 0x75 is colour
    // 5 on 7, 0x47 is 7 on 4. The labels in what only serve the failure message.
    struct Attr {
        int column, row, attr;
        const char* what;
    } attrs[] = {
        {1, 1, 0x21, "close box"},
        {2, 1, 0x21, "close box"},
        {3, 2, 0x75, "frame"},
        {39, 22, 0x75, "frame"},
        {5, 6, 0x75, "weekday names"},
        {35, 6, 0x75, "Dom"},
        {5, 4, 0x50, "Vista focus mark"},
        {6, 4, 0x57, "Vista label"},
        {12, 4, 0x70, "Vista 0xDC"},
        {6, 5, 0x70, "Vista shadow"},
        {15, 4, 0x17, "month +"},
        {25, 4, 0x17, "month -"},
        {31, 4, 0x17, "year +"},
        {36, 4, 0x17, "year -"},
        {16, 4, 0x20, "month name"},
        {32, 4, 0x20, "year"},
        {44, 2, 0x20, "date line"},
        {75, 2, 0x20, "date line blanks"},
        {45, 5, 0x17, "help text"},
        {44, 4, 0x17, "help box"},
        {73, 5, 0x07, "up arrow"},
        {73, 15, 0x07, "down arrow"},
        {73, 6, 0x07, "thumb"},
        {73, 14, 0x07, "track"},
        {6, 20, 0x71, "day count"},
        {6, 21, 0x71, "day count"},
        {44, 20, 0x07, "input box"},
        {45, 21, 0x07, "prompt"},
        {45, 18, 0x47, "Vai a label"},
        {44, 18, 0x40, "focus mark cleared"},
        {51, 18, 0x20, "Vai a 0xDC"},
        {45, 19, 0x20, "Vai a shadow"},
        {4, 24, 0x47, "Rubrica label"},
        {17, 24, 0x47, "blank button"},
        {30, 24, 0x47, "Diario label"},
        {38, 24, 0x20, "Diario 0xDC"},
        {1, 25, 0x27, "screen surface"},
        {80, 25, 0x27, "screen surface"},
    };
    for (const Attr& a : attrs)
        EXPECT_EQ(headless::attrAt(a.column, a.row), a.attr)
            << a.what << " at " << a.column << "," << a.row;
}

// Monday stands in column 5 and each later weekday 5 columns further right; weeks start on row 8
// and are 2 rows apart. 1 September 1997 is a Monday, so day 14 is 13 cells on: weekday 6 gives
// column 35, week 1 gives row 10. Ordinary days are 0x70, Sundays 0x75 and the selected day 0x0F.
TEST_F(MainScreen, SeptemberGridPositionsAndColours) {
    showMonth(calendarDate(1997, 8, 5));
    struct Day {
        int day, column, row, attr;
    } days[] = {
        {1, 5, 8, 0x70},    {5, 25, 8, 0x0F},  {6, 30, 8, 0x70},
        {7, 35, 8, 0x75},   {8, 5, 10, 0x70},  {14, 35, 10, 0x75},
        {28, 35, 14, 0x75}, {29, 5, 16, 0x70}, {30, 10, 16, 0x70},
    };
    for (const Day& d : days) {
        // Room for two digits and the terminator; days below 10 get a leading blank because the
        // grid right-aligns them.
        char text[3];
        std::snprintf(text, sizeof text, d.day < 10 ? " %d" : "%d", d.day);
        EXPECT_EQ(headless::textAt(d.column, d.row, 2), text) << d.day;
        EXPECT_EQ(headless::attrAt(d.column, d.row), d.attr) << d.day;
        EXPECT_EQ(headless::attrAt(d.column + 1, d.row), d.attr) << d.day;
    }
    // Where a 31st would stand, and below it the first cell of a sixth week: both have to be blank
    // in a 30-day month that starts on a Monday.
    EXPECT_EQ(headless::textAt(15, 16, 2), "  ");
    EXPECT_EQ(headless::textAt(5, 18, 2), "  ");
}

// 1 December 1996 is a Sunday, so it stands alone at the end of the first week and pushes the
// month into a sixth. Day 31 is 6 + 30 = 36 cells from the first Monday cell: weekday 1 gives
// column 10, week 5 gives row 18.
TEST_F(MainScreen, DecemberNineteenNinetySixUsesSixRows) {
    showMonth(calendarDate(1996, 11, 1));
    EXPECT_EQ(headless::textAt(35, 8, 2), " 1");
    // Day 1 is both a Sunday and selected; the selection colour wins over the Sunday 0x75.
    EXPECT_EQ(headless::attrAt(35, 8), 0x0F);  // the selected day
    EXPECT_EQ(headless::textAt(5, 10, 2), " 2");
    EXPECT_EQ(headless::textAt(5, 18, 2), "30");
    EXPECT_EQ(headless::textAt(10, 18, 2), "31");
    EXPECT_EQ(headless::attrAt(10, 18), 0x70);
    EXPECT_EQ(headless::textAt(30, 8, 2), "  ");
    EXPECT_EQ(headless::textAt(15, 4, 22), "+DICEMBRE -     +1996-");
}

TEST_F(MainScreen, MovingWithinTheMonthRecoloursTheSelectedDay) {
    showMonth(calendarDate(1997, 8, 5));
    // The move changes only the state; the new colours and the day count appear with drawMonth.
    // The 5th falls back to 0x70, and the 7th shows 0x0F although it is a Sunday.
    moveToDate(TargetDate{1997, 8, 7}, calendarState.date);
    drawMonth(calendarState.date);
    EXPECT_EQ(headless::attrAt(25, 8), 0x70);
    EXPECT_EQ(headless::attrAt(35, 8), 0x0F);
    EXPECT_EQ(headless::textAt(6, 20, 31), "numero di giorni tra 05/09/1997");
    EXPECT_EQ(headless::textAt(6, 21, 23), "e 07/09/1997: 2        ");
}

// A two-digit day, a nine-letter month and the longest weekday name fill exactly 32 columns, 44 to
// 75. The shorter date drawn afterwards must blank the tail, or letters of "Mercoledi" would stay
// behind. The double spaces around MAGGIO come from the padding in monthNames.
TEST_F(MainScreen, DateLineLongestFormAndClearing) {
    showMonth(calendarDate(1997, 8, 24));
    EXPECT_EQ(headless::textAt(44, 2, 32), "Oggi 24 SETTEMBRE 1997 Mercoledi");
    EXPECT_EQ(headless::textAt(76, 2, 1), " ");
    moveToDate(TargetDate{1997, 4, 1}, calendarState.date);
    drawCalendarFrame();
    drawMonth(calendarState.date);
    EXPECT_EQ(headless::textAt(44, 2, 32), "Oggi 1  MAGGIO  1997 Giovedi    ");
}

// The first date on the day-count lines is the one that was left, even when it is the later of the
// two, and the number carries no sign: 9695, as at start-up in the other direction.
TEST_F(MainScreen, DayCountShowsTheAbsoluteCountBackwards) {
    showMonth(calendarDate(1997, 8, 5));
    moveToDate(TargetDate{1971, 1, 19}, calendarState.date);
    drawMonth(calendarState.date);
    EXPECT_EQ(headless::textAt(6, 20, 31), "numero di giorni tra 05/09/1997");
    EXPECT_EQ(headless::textAt(6, 21, 23), "e 19/02/1971: 9695     ");
    EXPECT_EQ(calendarState.date.weekday, 5);
}

TEST_F(MainScreen, ClockLine) {
    headless::setTime(9, 5, 7);
    drawClock();
    EXPECT_EQ(headless::textAt(66, 24, 8), "09:05:07");
    EXPECT_EQ(headless::attrAt(66, 24), 0x20);
}

TEST_F(MainScreen, HelpThumbFollowsScrollTop) {
    // The thumb covers two rows of the track on rows 6 to 14. It leaves row 6 as soon as the text
    // scrolls by one line, and at 28, the last position, it fills rows 13 and 14.
    struct Case {
        int scrollTop, thumbRow;
    } cases[] = {{0, 6}, {1, 7}, {2, 7}, {3, 7}, {4, 7}, {8, 8}, {27, 12}, {28, 13}};
    for (const Case& c : cases) {
        drawHelpPanel(c.scrollTop);
        for (int row = 6; row <= 14; ++row) {
            bool thumb = row == c.thumbRow || row == c.thumbRow + 1;
            EXPECT_EQ(headless::textAt(73, row, 1), thumb ? "█" : "░")
                << "scrollTop " << c.scrollTop << " row " << row;
        }
    }
    // Rows 5 to 15 show 11 lines, so 39 - 11 = 28 is the largest useful scrollTop. Row 13 then
    // shows helpLines[28 + 8], which is index 36.
    drawHelpPanel(28);
    // Line 29 of 39 at the top, the last line at the bottom.
    EXPECT_EQ(headless::textAt(45, 5, 28), " Ctrl+X  ..anno successivo  ");
    EXPECT_EQ(headless::textAt(45, 13, 28), " Curs Giù..settimana succes.");
    EXPECT_EQ(headless::textAt(45, 15, 28), "                            ");
    drawHelpPanel(1);
    EXPECT_EQ(headless::textAt(45, 5, 28), "                            ");
    EXPECT_EQ(headless::textAt(45, 6, 28), " agenda e calendario        ");
}

TEST_F(MainScreen, HelpBoxIsDrawnOnlyOnce) {
    drawHelpPanel(0);
    putStringAt(44, 4, "X", 7, 1);
    drawHelpPanel(5);
    EXPECT_EQ(headless::textAt(44, 4, 1), "X");
    EXPECT_EQ(headless::textAt(45, 5, 13), " Studio Velmo");
}

TEST(HelpLines, ShapeOfTheText) {
    ASSERT_EQ(helpLines.size(), 39u);
    // 28 is the inner width of the help box, columns 45 to 72; a longer line would run over the
    // scroll bar. The texts use one byte per character, so strlen gives the width.
    for (const char* line : helpLines) EXPECT_LE(std::strlen(line), 28u) << line;
    std::string first = helpLines[0];
    EXPECT_NE(first.find("velmora"), std::string::npos);
    EXPECT_NE(first.find("1.2"), std::string::npos);
    EXPECT_STREQ(helpLines[15], "Tasti rapidi:");
    EXPECT_STREQ(helpLines[17], " F2      ..salva data");
    EXPECT_STREQ(helpLines[24], " Esc     ..uscita");
    EXPECT_STREQ(helpLines[26], " Ctrl+W  ..mese successivo");
    EXPECT_STREQ(helpLines[31], " Home    ..primo giorno");
    // The table holds the raw code page byte 0x97, which headless::textAt gives back as ù in the
    // scrolling test above.
    EXPECT_STREQ(helpLines[36], " Curs Gi\x97..settimana succes.");
    // Empty lines hold one space, not an empty string.
    for (int i : {14, 16, 25, 30, 37, 38}) EXPECT_STREQ(helpLines[i], " ") << i;
}

TEST_F(MainScreen, FocusRingCursorAndMarks) {
    showMonth(calendarDate(1997, 8, 5));
    // showMonth leaves these six buttons undrawn, and the focus marks are looked for on their
    // rows.
    for (MainButton b : {MainButton::vaiA, MainButton::salva, MainButton::reset,
                         MainButton::rubrica, MainButton::blank, MainButton::diario})
        drawMainButton(b);
    struct Case {
        int focus, column, row;
        int markLeft, markRight;  // columns of 0x10 / 0x11 on the row, 0 for none
    } cases[] = {
        {0, 2, 1, 0, 0},      {1, 6, 4, 5, 11},   {2, 15, 4, 0, 0},     {5, 36, 4, 0, 0},
        {6, 73, 5, 0, 0},     {7, 73, 15, 0, 0},  {8, 45, 18, 44, 50},  {9, 56, 18, 55, 61},
        {10, 67, 18, 66, 72}, {11, 4, 24, 3, 11}, {12, 17, 24, 16, 24}, {13, 30, 24, 29, 37},
    };
    // The screen is not redrawn between cases, so every step also checks that drawFocus removed
    // the previous marks. Going from 8 to 9, marks left in columns 44 and 50 would raise the count
    // to 4.
    for (const Case& c : cases) {
        calendarState.screen.focusIndex = c.focus;
        drawFocus();
        EXPECT_EQ(cursorColumn(), c.column) << c.focus;
        EXPECT_EQ(cursorRow(), c.row) << c.focus;
        int marks = 0;
        for (int row : {4, 18, 24})
            for (int column = 1; column <= 80; ++column) {
                int ch = charAt(column, row);
                if (ch != 0x10 && ch != 0x11) continue;
                ++marks;
                EXPECT_EQ(row, c.row) << c.focus;
                EXPECT_EQ(column, ch == 0x10 ? c.markLeft : c.markRight) << c.focus;
                // Row 4 holds Vista with background 5; the buttons on rows 18 and 24 have
                // background 4.
                int background = c.row == 4 ? 5 : 4;
                EXPECT_EQ(attrAt(column, row), colorPair(0, background));
            }
        EXPECT_EQ(marks, c.markLeft ? 2 : 0) << c.focus;
    }
}

// A pressed button moves one column right onto its shadow: the label goes from columns 55-61 to
// 56-62, column 55 takes the surface colour and the shadow row below is blanked. The normal
// drawing has to undo all of this. delayedMs is a running sum, so 400 includes the 200 of the
// close box.
TEST_F(MainScreen, ButtonAndCloseBoxLooks) {
    drawCloseBoxPressed();
    EXPECT_EQ(headless::textAt(1, 1, 3), "[ ]");
    EXPECT_EQ(headless::backend().delayedMs, 200);
    drawCloseBox();
    EXPECT_EQ(headless::textAt(1, 1, 3), "[■]");
    drawMainButtonPressed(MainButton::salva);
    EXPECT_EQ(headless::textAt(55, 18, 8), " \x20Salva ");
    EXPECT_EQ(headless::attrAt(55, 18), 0x20);
    EXPECT_EQ(headless::attrAt(56, 18), 0x47);
    EXPECT_EQ(headless::textAt(56, 19, 7), "       ");
    EXPECT_EQ(headless::backend().delayedMs, 400);
    drawMainButton(MainButton::salva);
    EXPECT_EQ(headless::textAt(55, 18, 8), " Salva ▄");
    EXPECT_EQ(headless::textAt(56, 19, 7), "▀▀▀▀▀▀▀");
}

TEST_F(MainScreen, PressFromTheKeyboardEndsInTheNormalLookWithFocus) {
    // Index 10 is the focus place of Reset, so after the press the marks must be back in columns
    // 66 and 72 with the cursor on 67.
    calendarState.screen.focusIndex = 10;
    headless::action([] {});
    pressMainButton(MainButton::reset);
    EXPECT_EQ(headless::backend().delayedMs, 300);
    EXPECT_EQ(headless::textAt(66, 18, 8), "►Reset◄▄");
    EXPECT_EQ(cursorColumn(), 67);
}

TEST_F(MainScreen, TrackedButtonCountsOnlyAReleaseOnItsHotSpot) {
    // The hot spot is the label, columns 55 to 61 on row 18. Column 62 and row 19 belong to the
    // shadow and do not count. Each case presses inside, drags with the button held and releases
    // at the place given; the place of release decides.
    struct Case {
        int column, row, clicked;
    } cases[] = {{57, 18, 1}, {55, 18, 1}, {61, 18, 1}, {62, 18, 0}, {57, 19, 0}, {10, 10, 0}};
    for (const Case& c : cases) {
        mouseShow();
        headless::mouseAt(57, 18, 1);
        headless::mouseAt(c.column, c.row, 1);
        headless::mouseAt(c.column, c.row, 0);
        EXPECT_EQ(trackMainButton(MainButton::salva), c.clicked) << c.column << "," << c.row;
        EXPECT_EQ(headless::textAt(55, 18, 8), " Salva ▄");
        EXPECT_EQ(videoMemory().cursorShape, CursorShape::normal);
        expectScriptDone();
    }
}

// A lost release: the wait ends when a key arrives, and the key stays for the caller.
TEST_F(MainScreen, TrackedButtonStopsWaitingWhenAKeyArrives) {
    mouseShow();
    headless::mouseAt(57, 18, 1);
    headless::key('x');
    trackMainButton(MainButton::salva);
    EXPECT_EQ(headless::textAt(55, 18, 8), " Salva ▄");
    // No release was queued, so the key alone can end the wait. It has to be still in the script
    // afterwards, where readKey then finds it.
    ASSERT_EQ(headless::backend().script.size(), 1u);
    EXPECT_EQ(readKey(), 'x');
}

// A day reacts from one column before its number to one after it, so day 1 at column 5 covers
// columns 4 to 7, and column 8 is the dividing line. The answer is 1 only for a click on the day
// already selected; another day is selected with answer 0, and lines or blank cells change
// nothing.
TEST_F(MainScreen, ClickOnTheGrid) {
    struct Case {
        int column, row;
        int result, day;  // dayAtClick's answer and the day selected afterwards
    } cases[] = {
        {4, 8, 0, 1},   {5, 8, 0, 1},  {6, 8, 0, 1},    {7, 8, 0, 1},    {8, 8, 0, 5},
        {9, 8, 0, 2},   {24, 8, 1, 5}, {25, 8, 1, 5},   {27, 8, 1, 5},   {37, 16, 0, 5},
        {15, 16, 0, 5}, {10, 9, 0, 5}, {36, 10, 0, 14}, {12, 16, 0, 30},
    };
    for (const Case& c : cases) {
        showMonth(calendarDate(1997, 8, 5));
        // The reference date is a 19th, so it cannot be confused with the 5th that a real move
        // would store here.
        calendarState.previousDate = kReferenceDate;
        EXPECT_EQ(dayAtClick(c.column, c.row, calendarState.date), c.result)
            << c.column << "," << c.row;
        EXPECT_EQ(calendarState.date.day, c.day) << c.column << "," << c.row;
        if (c.day != 5) {
            EXPECT_EQ(calendarState.date.weekday, gregorianWeekday(1997, 8, c.day));
            EXPECT_EQ(calendarState.previousDate.day, 5);
            // The grid shows the new day; the frame was not redrawn over it.
            EXPECT_EQ(headless::attrAt(25, 8), 0x70);
        } else {
            EXPECT_EQ(calendarState.previousDate.day, kReferenceDate.day);
        }
    }
}

}  // namespace
