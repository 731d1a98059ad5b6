#include "calendar/main_loop.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include "calendar/banner.h"
#include "calendar/main_screen.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "tests/calendar/calendar_support.h"
#include "tests/calendar/loop_support.h"

namespace {

// Months count from zero in CalendarDate, so month 8 prints as 09.
std::string dateOf(const CalendarDate& d) {
    char text[24];
    std::snprintf(text, sizeof text, "%02d/%02d/%04d", d.day, d.month + 1, d.year);
    return text;
}

// Each key of the table, from 5 September 1997 right after start.
struct KeyCase {
    // Becomes the test's name suffix, so it may hold only letters, digits and underscores.
    const char* name;
    int keyCode;
    const char* date;   // the current date afterwards
    const char* since;  // the day-count line's first date afterwards
};

// The second date tells whether a move took place. Up would go from the 5th to a day before the
// 1st and is not made, so the line still starts at 19/02/1971, as after the unknown key. F3 does
// move, from today to today, and the line starts at 05/09/1997.
const KeyCase kKeyCases[] = {
    {"Right", key::right, "06/09/1997", "05/09/1997"},
    {"Left", key::left, "04/09/1997", "05/09/1997"},
    {"Down", key::down, "12/09/1997", "05/09/1997"},
    {"Up_in_the_first_week", key::up, "05/09/1997", "19/02/1971"},
    {"Home", key::home, "01/09/1997", "05/09/1997"},
    {"End", key::end, "30/09/1997", "05/09/1997"},
    {"CtrlW", key::ctrlW, "05/10/1997", "05/09/1997"},
    {"CtrlQ", key::ctrlQ, "05/08/1997", "05/09/1997"},
    {"CtrlX", key::ctrlX, "05/09/1998", "05/09/1997"},
    {"CtrlZ", key::ctrlZ, "05/09/1996", "05/09/1997"},
    {"F4_to_the_reference_date", key::f4, "19/02/1971", "05/09/1997"},
    {"F3", key::f3, "05/09/1997", "05/09/1997"},
    {"Unknown_key", 'a', "05/09/1997", "19/02/1971"},
};

class CommandKeys : public CalendarRun, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(CommandKeys, MoveTheDateAndRedrawTheScreen) {
    const KeyCase& c = GetParam();
    press(c.keyCode);
    check([&] {
        EXPECT_EQ(dateOf(calendarState.date), c.date);
        EXPECT_EQ(headless::textAt(27, 20, 10), c.since);
        EXPECT_EQ(headless::textAt(8, 21, 10), c.date);
        // The date line and the grid follow the date.
        std::string line = headless::textAt(44, 2, 32);
        EXPECT_EQ(line.substr(0, 5 + std::to_string(calendarState.date.day).size()),
                  "Oggi " + std::to_string(calendarState.date.day));
        // Six weeks on every second row, seven days five columns apart; attribute 0x0F marks the
        // selected day. atoi skips the blank before a one-digit day.
        for (int row = 8; row <= 18; row += 2)
            for (int column = 5; column <= 35; column += 5)
                if (headless::attrAt(column, row) == 0x0F) {
                    EXPECT_EQ(std::atoi(headless::textAt(column, row, 2).c_str()),
                              calendarState.date.day);
                }
        // The weekday is held in the date next to day, month and year, so a move must keep it in
        // step; it is compared with one worked out afresh.
        EXPECT_EQ(calendarState.date.weekday,
                  gregorianWeekday(calendarState.date.year, calendarState.date.month,
                                   calendarState.date.day));
    });
    quit();
    run();
}

INSTANTIATE_TEST_SUITE_P(Table, CommandKeys, ::testing::ValuesIn(kKeyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+W across to a month with another first weekday: the old day cells are blanked.
TEST_F(CalendarRun, MonthChangeRedrawsTheFrame) {
    headless::setDate(1997, 8, 31);
    // Right on the last day of August goes into the next month. 1 September 1997 is a Monday, so
    // it stands in the first column of the first row.
    press(key::right);
    check([] {
        EXPECT_EQ(dateOf(calendarState.date), "01/09/1997");
        EXPECT_EQ(headless::textAt(5, 18, 2), "  ");  // 31 August stood here
        EXPECT_EQ(headless::textAt(5, 8, 2), " 1");
    });
    quit();
    run();
}

TEST_F(CalendarRun, HelpPanelByPageKeysStaysInRange) {
    press(key::pgUp);
    check([] { EXPECT_EQ(calendarState.screen.scrollTop, 0); });
    // Two presses more than the 28 lines the panel can scroll; the surplus must not be stored, or
    // the single PgUp below would not reach 27.
    for (int i = 0; i < 30; ++i) press(key::pgDn);
    check([] {
        EXPECT_EQ(calendarState.screen.scrollTop, 28);
        EXPECT_EQ(headless::textAt(45, 5, 26), " Ctrl+X  ..anno successivo");
    });
    press(key::pgUp);
    check([] { EXPECT_EQ(calendarState.screen.scrollTop, 27); });
    quit();
    run();
}

// Enter acts as the focused element's command.
struct FocusCase {
    int tabs;  // from the start focus, Vista (1)
    const char* date;
    int scrollTop;
    char mode;  // fake mode entered, or 0
};

const FocusCase kFocusCases[] = {
    {0, "05/09/1997", 0, 'm'},   // Vista
    {1, "05/10/1997", 0, 0},     // month +
    {2, "05/08/1997", 0, 0},     // month -
    {3, "05/09/1998", 0, 0},     // year +
    {4, "05/09/1996", 0, 0},     // year -
    {5, "05/09/1997", 0, 0},     // help up, already at the top
    {6, "05/09/1997", 1, 0},     // help down
    {10, "05/09/1997", 0, 'a'},  // Rubrica
    {11, "05/09/1997", 0, 0},    // blank button
    {12, "05/09/1997", 0, 'd'},  // Diario
};

class EnterOnFocus : public CalendarRun, public ::testing::WithParamInterface<FocusCase> {};

TEST_P(EnterOnFocus, RunsTheFocusedCommand) {
    const FocusCase& c = GetParam();
    // Each Tab is its own command with a pause behind it; queued back to back, the later ones
    // would be dropped.
    for (int i = 0; i < c.tabs; ++i) press(key::tab);
    press(key::enter);
    check([&] {
        EXPECT_EQ(dateOf(calendarState.date), c.date);
        EXPECT_EQ(calendarState.screen.scrollTop, c.scrollTop);
        ASSERT_EQ(calls.size(), c.mode ? 1u : 0u);
        if (c.mode) {
            EXPECT_EQ(calls[0].mode, c.mode);
        }
    });
    quit();
    run();
}

INSTANTIATE_TEST_SUITE_P(Table, EnterOnFocus, ::testing::ValuesIn(kFocusCases));

TEST_F(CalendarRun, EnterOnTheBlankButtonDoesNothing) {
    for (int i = 0; i < 11; ++i) press(key::tab);
    check([] {
        EXPECT_EQ(calendarState.screen.focusIndex, 12);
        EXPECT_EQ(cursorColumn(), 17);
    });
    press(key::enter);
    check([] {
        // A played button adds its delays to delayedMs, 300 ms for one run from the keyboard, so 0
        // means no button was drawn pressed.
        EXPECT_EQ(headless::backend().delayedMs, 0);  // no button was played
        EXPECT_EQ(headless::textAt(16, 24, 10), "►       ◄▄");
        EXPECT_TRUE(calls.empty());
        EXPECT_EQ(dateOf(calendarState.date), "05/09/1997");
    });
    quit();
    run();
}

TEST_F(CalendarRun, EnterOnTheCloseBoxAsksToExit) {
    press(key::shiftTab);
    check([] { EXPECT_EQ(calendarState.screen.focusIndex, 0); });
    headless::key(key::enter);
    pause();
    check(
        [] { EXPECT_NE(headless::rowText(11).find("Vuoi veramente uscire?"), std::string::npos); });
    headless::key(key::enter);
    run();
}

TEST_F(CalendarRun, TabWrapsBothWays) {
    // From 1, twelve tabs reach 13, the last element; the next wraps to the close box at 0, and
    // Shift+Tab from there wraps back.
    for (int i = 0; i < 12; ++i) press(key::tab);
    check([] { EXPECT_EQ(calendarState.screen.focusIndex, 13); });
    press(key::tab);
    check([] {
        EXPECT_EQ(calendarState.screen.focusIndex, 0);
        EXPECT_EQ(cursorColumn(), 2);
        EXPECT_EQ(cursorRow(), 1);
        EXPECT_EQ(headless::textAt(29, 24, 9), " Diario  ");  // marks gone
    });
    press(key::shiftTab);
    check([] {
        EXPECT_EQ(calendarState.screen.focusIndex, 13);
        EXPECT_EQ(headless::textAt(29, 24, 9), "►Diario ◄");
    });
    quit();
    run();
}

// The three modes receive the current date; nothing is redrawn after them.
TEST_F(CalendarRun, ModesFromKeysButtonsAndTheSelectedDay) {
    press(key::right);
    press(key::f6);
    check([] {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(calls[0].mode, 'd');
        EXPECT_TRUE(sameDate(calls[0].date, calendarState.date));
        EXPECT_EQ(calls[0].date.day, 6);
        // The fake writes # to cells[9][9], which is column 10, row 10 when counted from 1;
        // finding it shows that nothing was repainted after the mode.
        EXPECT_EQ(headless::textAt(10, 10, 1), "#");
        EXPECT_EQ(dateOf(calendarState.date), "06/09/1997");
    });
    press(key::altM);
    check([] {
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[1].mode, 'm');
        // The month view is entered with pointer and cursor hidden, and both are back once it
        // returns.
        EXPECT_FALSE(calls[1].mouseShown);
        EXPECT_EQ(calls[1].cursor, CursorShape::hidden);
        EXPECT_EQ(videoMemory().cursorShape, CursorShape::normal);
        EXPECT_TRUE(mouseActive);
    });
    press(key::f10);
    check([] {
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[2].mode, 'a');
    });
    // A real mouse reports the button up between two clicks.
    clickAt(30, 24);  // Diario
    clickAt(6, 4);    // Vista
    clickAt(5, 24);   // Rubrica
    // The selected day, 6 September, opens its page at the press.
    headless::mouseAt(30, 8, 1);
    check([] {
        ASSERT_EQ(calls.size(), 7u);
        std::string order;
        // Calls 0 to 2 came from the keys. The three buttons add d, m and a, and the press on the
        // selected day adds the last d, which makes seven.
        for (size_t i = 3; i < calls.size(); ++i) order += calls[i].mode;
        EXPECT_EQ(order, "dmad");
        EXPECT_EQ(calls[6].date.day, 6);
    });
    // Still held after the page: not a new click.
    headless::mouseAt(30, 8, 1);
    headless::mouseAt(30, 8, 0);
    check([] { EXPECT_EQ(calls.size(), 7u); });
    quit();
    run();
}

// Alt+C runs the search over the calendar; each day it opens moves the calendar there
// with its day count and opens the diary on it, and the calendar is redrawn once the
// search has given its screen back.
TEST_F(CalendarRun, SearchOpensFoundDaysAndTheCalendarFollows) {
    static std::vector<std::string> seen;
    seen.clear();
    modes.search = [](const OpenDay& openDay, const std::function<void()>&) {
        calls.push_back({'s', calendarState.date, mouseActive, videoMemory().cursorShape});
        if (calls.size() > 3) {  // the second time: a search that opens nothing
            videoMemory().cells[9][49].ch = 'S';
            return;
        }
        Cell under = videoMemory().cells[9][49];
        videoMemory().cells[9][49].ch = 'S';  // the search's own window
        openDay(TargetDate{1998, 0, 31});
        seen.push_back(headless::textAt(50, 10, 1) + dateOf(calendarState.date));
        openDay(TargetDate{1996, 1, 29});
        videoMemory().cells[9][49] = under;  // given back
    };
    press(key::altC);
    check([] {
        ASSERT_EQ(calls.size(), 3u);
        EXPECT_EQ(calls[0].mode, 's');
        EXPECT_EQ(calls[1].mode, 'd');
        EXPECT_TRUE(sameDate(calls[1].date, calendarDate(1998, 0, 31)));
        EXPECT_TRUE(sameDate(calls[2].date, calendarDate(1996, 1, 29)));
        // The window stayed while the first day was open: nothing drew over it.
        ASSERT_EQ(seen.size(), 1u);
        EXPECT_EQ(seen[0], "S31/01/1998");
        EXPECT_EQ(dateOf(calendarState.date), "29/02/1996");
        EXPECT_EQ(headless::textAt(44, 2, 32), "Oggi 29 FEBBRAIO 1996 Giovedi   ");
        EXPECT_EQ(headless::textAt(6, 20, 31), "numero di giorni tra 31/01/1998");
        EXPECT_EQ(headless::textAt(6, 21, 20), "e 29/02/1996: 702   ");
        EXPECT_EQ(headless::textAt(20, 8, 2), " 1");  // the grid of February 1996
    });
    // A search that opens nothing leaves the calendar as it gave it back.
    press(key::altC);
    check([] {
        EXPECT_EQ(headless::textAt(50, 10, 1), "S");
        EXPECT_EQ(dateOf(calendarState.date), "29/02/1996");
    });
    quit();
    run();
}

// While the search's window is open the calendar under it goes on: its clock on every
// pass of the window, and a day opened from it shows on the date line above the window.
TEST_F(CalendarRun, TheCalendarUnderTheSearchWindowStaysCurrent) {
    static std::vector<std::string> seen;
    seen.clear();
    modes.search = [](const OpenDay& openDay, const std::function<void()>& eachPass) {
        headless::setTime(12, 34, 56);
        eachPass();
        seen.push_back(headless::textAt(66, 24, 8));
        openDay(TargetDate{1998, 0, 31});
        seen.push_back(headless::textAt(44, 2, 26));
    };
    press(key::ctrlF);  // the search's second key, for terminals without Alt
    check([] {
        ASSERT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen[0], "12:34:56");
        EXPECT_EQ(seen[1], "Oggi 31  GENNAIO  1998 Sab");
    });
    quit();
    run();
}

// The wheel over the help panel scrolls it three lines a step, within its range; turned
// elsewhere on the calendar it does nothing.
TEST_F(CalendarRun, TheWheelOverTheHelpPanelScrollsIt) {
    struct Step {
        int column, row, steps, scrollTop;
    };
    for (Step s : {Step{50, 8, 1, 3},
                   {50, 8, -2, 0},
                   {20, 10, 5, 0},
                   {73, 10, 20, 28},
                   {45, 16, -1, 25},
                   {44, 17, 1, 25}}) {
        headless::wheel(s.column, s.row, s.steps);
        check([s] {
            EXPECT_EQ(calendarState.screen.scrollTop, s.scrollTop) << s.column << "," << s.row;
        });
    }
    quit();
    run();
}

// A button still down when the month view returns is not a new press on the calendar.
TEST_F(CalendarRun, ButtonHeldOverAModeIsNotANewClick) {
    // The mode runs on Alt+M and the script's next reports show the button already down, so they
    // count as held over; only a press after a release moves the month.
    headless::key(key::altM);
    headless::mouseAt(15, 4, 1);  // over the next-month arrow, held from the mode
    headless::mouseAt(15, 4, 1);
    headless::mouseAt(15, 4, 0);
    check([] {
        ASSERT_EQ(calls.size(), 1u);
        EXPECT_EQ(dateOf(calendarState.date), "05/09/1997");
    });
    clickAt(15, 4);  // a real press afterwards acts
    check([] { EXPECT_EQ(dateOf(calendarState.date), "05/10/1997"); });
    quit();
    run();
}

TEST_F(CalendarRun, MissingModesOnlyPlayTheirButtons) {
    modes = ModeEntries{};
    press(key::f6);
    check([] {
        EXPECT_EQ(headless::backend().delayedMs, 300);
        EXPECT_EQ(headless::textAt(29, 24, 10), " Diario  ▄");
    });
    press(key::altM);
    press(key::f10);
    // Opening the selected day plays no button: the three keys account for all 900 ms, 300 each.
    headless::click(25, 8);  // the selected day
    check([] {
        EXPECT_EQ(headless::backend().delayedMs, 900);
        EXPECT_EQ(dateOf(calendarState.date), "05/09/1997");
        EXPECT_EQ(headless::textAt(10, 10, 1), " ");
    });
    quit();
    run();
}

TEST_F(CalendarRun, MouseOnTheArrowsAndTheGrid) {
    // Each step goes on from the date the last one left. The grid clicks cover a day, the gap
    // between two columns at 8, a cell after the 30th, and the second digit of a day.
    struct Step {
        int column, row;
        const char* date;
    } steps[] = {
        {15, 4, "05/10/1997"},  {25, 4, "05/09/1997"},  {31, 4, "05/09/1998"},
        {36, 4, "05/09/1997"},  {10, 10, "09/09/1997"}, {8, 10, "09/09/1997"},
        {36, 16, "09/09/1997"}, {11, 16, "30/09/1997"},
    };
    for (const Step& s : steps) {
        clickAt(s.column, s.row);
        check([&s] { EXPECT_EQ(dateOf(calendarState.date), s.date) << s.column << "," << s.row; });
    }
    quit();
    run();
    EXPECT_TRUE(calls.empty());
}

TEST_F(CalendarRun, MouseOnTheDateButtons) {
    clickAt(68, 18);  // Reset
    check([] {
        EXPECT_EQ(headless::textAt(27, 20, 10), "05/09/1997");
        EXPECT_EQ(headless::backend().delayedMs, 200);  // pressed look only, no key pause
    });
    clickAt(45, 18);  // Vai a
    check([] { EXPECT_EQ(headless::textAt(47, 22, 16), "(es. gg/mm/aaaa)"); });
    headless::text("24/12/2000");
    headless::key(key::enter);
    pause();
    check([] { EXPECT_EQ(dateOf(calendarState.date), "24/12/2000"); });
    headless::mouseAt(56, 18, 1);  // Salva, released off it: cancelled
    headless::mouseAt(56, 20, 0);
    check([] {
        EXPECT_EQ(headless::rowText(8).find("Attenzione"), std::string::npos);
        EXPECT_EQ(headless::textAt(55, 18, 8), " Salva ▄");
    });
    quit();
    run();
}

TEST_F(CalendarRun, HeldDownArrowScrollsToLineTwentyNineAndStops) {
    // Each report of the held button scrolls one line, so 40 go past the limit of 28 and the rest
    // must change nothing.
    for (int i = 0; i < 40; ++i) headless::mouseAt(73, 15, 1);
    check([] {
        EXPECT_EQ(calendarState.screen.scrollTop, 28);
        EXPECT_EQ(headless::textAt(45, 5, 26), " Ctrl+X  ..anno successivo");
        EXPECT_EQ(headless::textAt(73, 13, 1), "█");
        EXPECT_EQ(headless::textAt(73, 14, 1), "█");
    });
    headless::mouseAt(73, 15, 0);
    // Held up arrow: back line by line.
    for (int i = 0; i < 5; ++i) headless::mouseAt(73, 5, 1);
    headless::mouseAt(73, 5, 0);
    check([] { EXPECT_EQ(calendarState.screen.scrollTop, 23); });
    quit();
    run();
}

TEST_F(CalendarRun, HeldArrowScrollsOncePerPass) {
    headless::mouseAt(73, 15, 1);
    headless::mouseAt(73, 15, 1);
    headless::mouseAt(73, 15, 1);
    check([] {
        EXPECT_EQ(calendarState.screen.scrollTop, 3);
        // Each of the three reports scrolls one line and waits 50 ms.
        EXPECT_EQ(headless::backend().delayedMs, 150);
    });
    headless::mouseAt(73, 15, 0);
    quit();
    run();
}

TEST_F(CalendarRun, DraggingTheTrackMovesInStepsOfFour) {
    // In a drag the row sets the line as (row - 6) * 4, limited to 28: row 8 gives 8, row 10 gives
    // 16, row 14 would give 32. Once begun, it also follows the pointer a column or two to the
    // side, but column 76 ends it, so row 7 leaves 28 instead of 4.
    struct Step {
        int column, row, buttons, scrollTop;
    } steps[] = {
        {73, 6, 1, 0},   {72, 8, 1, 8},   {75, 10, 1, 16},
        {71, 14, 1, 28}, {73, 13, 1, 28}, {76, 7, 1, 28},  // off the controls: the repeat stops
        {73, 7, 1, 28},                    // and does not resume while the button stays down
        {73, 7, 0, 28},  {72, 12, 1, 28},  // a fresh press beside the track is not a drag
        {72, 12, 0, 28}, {73, 11, 1, 20},
    };
    for (const Step& s : steps) {
        headless::mouseAt(s.column, s.row, s.buttons);
        check([&s] {
            EXPECT_EQ(calendarState.screen.scrollTop, s.scrollTop) << s.column << "," << s.row;
        });
    }
    headless::mouseAt(73, 11, 0);
    quit();
    run();
}

TEST_F(CalendarRun, BothButtonsAskToExit) {
    headless::mouseAt(20, 12, 3);
    pause();
    check(
        [] { EXPECT_NE(headless::rowText(11).find("Vuoi veramente uscire?"), std::string::npos); });
    headless::key(key::enter);
    run();
}

TEST_F(CalendarRun, CloseBoxAnimatesAndAsksBeforeTheRelease) {
    headless::mouseAt(2, 1, 1);
    headless::mouseAt(2, 1, 1);
    check([] {
        EXPECT_EQ(headless::textAt(1, 1, 3), "[■]");
        EXPECT_EQ(headless::backend().delayedMs, 300);
        EXPECT_NE(headless::rowText(8).find("Conferma"), std::string::npos);
        // The question is up before the button is released, so the Enter below answers it with the
        // button still down.
        EXPECT_EQ(headless::backend().mouse.buttons, 1);  // still held
    });
    headless::key(key::enter);
    run();
}

TEST_F(CalendarRun, AnsweringNoReturnsWithNothingChanged) {
    press(key::right);
    std::string before;
    check([&before] { before = headless::screenDump(); });
    press(key::esc);
    headless::key(key::right);  // focus NO
    headless::key(key::enter);
    pause();
    check([&before] {
        EXPECT_EQ(headless::screenDump(), before);
        EXPECT_EQ(dateOf(calendarState.date), "06/09/1997");
    });
    quit();
    run();
}

TEST_F(CalendarRun, AnExitQuestionThatCannotOpenEndsTheProgram) {
    headless::key(key::esc);
    // Without its buffer the question cannot be asked, and the loop then ends as if the answer
    // were yes; run() checks for status 0 and a finished script.
    check([] { refuseBuffers(1); });
    run();
}

// Keys typed ahead are dropped after every command except the day arrows.
TEST_F(CalendarRun, TypedAheadKeysAreDroppedExceptAfterDayArrows) {
    // Right, Right, Left, Right are all carried out: 6, 7, 6, 7. Behind Down only the move from 7
    // to 14 counts, and behind Home the End is lost, else the date would be the 30th.
    headless::keys({key::right, key::right, key::left, key::right});
    pause();
    check([] { EXPECT_EQ(dateOf(calendarState.date), "07/09/1997"); });
    headless::keys({key::down, key::right, key::right});
    pause();
    check([] { EXPECT_EQ(dateOf(calendarState.date), "14/09/1997"); });
    headless::keys({key::home, key::end});
    pause();
    check([] { EXPECT_EQ(dateOf(calendarState.date), "01/09/1997"); });
    quit();
    run();
}

TEST_F(CalendarRun, ClockIsRefreshedOnEveryPass) {
    check([] { headless::setTime(23, 59, 58); });
    pause();
    pause();
    check([] { EXPECT_EQ(headless::textAt(66, 24, 8), "23:59:58"); });
    quit();
    run();
}

TEST_F(CalendarRun, YearEndsOfTheRangeAreNotCrossed) {
    headless::setDate(9999, 12, 31);
    // All three keys would lead to the year 10000: a day on, a year on, and a month on from
    // December.
    press(key::right);
    press(key::ctrlX);
    press(key::ctrlW);
    check([] { EXPECT_EQ(dateOf(calendarState.date), "31/12/9999"); });
    quit();
    run();
}

// The user's screen comes back and the banner line is printed.
TEST_F(CalendarRun, ShutdownRestoresTheUserScreen) {
    // Colours, text and a cursor position that differ from a blank screen, so a shutdown that
    // merely cleared it would be noticed.
    setTextColor(14);
    setTextBackground(1);
    clearScreen();
    consolePrint("$ velmora\n");
    gotoXY(3, 2);
    const VideoMemory before = videoMemory();
    quit();
    run();
    const VideoMemory& after = videoMemory();
    EXPECT_EQ(after.cells, before.cells);
    EXPECT_EQ(after.cursorColumn, 3);
    EXPECT_EQ(after.cursorRow, 2);
    EXPECT_EQ(after.textAttribute, before.textAttribute);
    EXPECT_FALSE(after.takenOver);
    EXPECT_EQ(headless::backend().out, std::string(bannerLine()) + "\n");
}

TEST_F(CalendarRun, BannerNamesTheProgramAndItsVersion) {
    EXPECT_TRUE(bannerIntact());
    std::string banner = bannerLine();
    EXPECT_EQ(banner.rfind("velmora 1.2", 0), 0u);
    // The prefix is 11 characters long, so substr(11) is the rest of the banner; one changed digit
    // in the version must change the checksum.
    EXPECT_NE(bannerChecksum(banner), bannerChecksum("velmora 1.3" + banner.substr(11)));
}

TEST_F(CalendarRun, MissingDataDirectoryIsCreatedAndAnnounced) {
    quit();
    run();
    EXPECT_TRUE(std::filesystem::is_directory(dir / "ARKIV"));
    // Taken here to compare it, which ends the capture. TearDown takes it once more, so a new
    // capture has to be started at the end.
    stderrText = testing::internal::GetCapturedStderr();
    EXPECT_EQ(stderrText, "directory ARKIV non trovata!\nARKIV ...creata.\n");
    testing::internal::CaptureStderr();
}

TEST_F(CalendarRun, ExistingDataDirectoryIsQuiet) {
    // A lower-case name counts as the directory ARKIV, so nothing is announced.
    std::filesystem::create_directory(dir / "arkiv");
    quit();
    run();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
}

TEST_F(CalendarRun, UncreatableDataDirectoryGivesOnlyTheFirstLine) {
    // mkdir fails with EACCES, so the second line, which reports the directory as created, never
    // comes.
    injectFileFault({FileOp::mkdir, "arkiv", EACCES, 0, 1});
    quit();
    run();
    EXPECT_FALSE(std::filesystem::exists(dir / "ARKIV"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "directory ARKIV non trovata!\n");
    testing::internal::CaptureStderr();
    // The calendar ran all the same.
    EXPECT_EQ(headless::backend().out, std::string(bannerLine()) + "\n");
}

// Thrown in place of ending the process, so that control leaves runCalendar and returns to the
// test with the status.
struct BreakExit {
    int status;
};

TEST_F(CalendarRun, CtrlBreakGivesTheScreenBackAndEndsWithStatusOne) {
    setBreakHandler(onBreak);
    setExitFunction([](int status) { throw BreakExit{status}; });
    clearScreen();
    consolePrint("prompt");
    const VideoMemory before = videoMemory();
    press(key::right);
    check([] { setCursorShape(CursorShape::hidden); });
    headless::breakKey();
    pause();
    try {
        runCalendar(modes);
        ADD_FAILURE() << "the calendar ended normally";
    } catch (const BreakExit& e) {
        EXPECT_EQ(e.status, 1);
    }
    // Both hooks are global and would otherwise stay set for later tests, with BreakExit thrown
    // where nothing catches it.
    setExitFunction(nullptr);
    setBreakHandler(nullptr);
    EXPECT_EQ(videoMemory().cells, before.cells);
    EXPECT_EQ(videoMemory().cursorShape, CursorShape::normal);
    // The six letters of prompt end in column 6, so the cursor waits in column 7.
    EXPECT_EQ(videoMemory().cursorColumn, 7);
    EXPECT_EQ(headless::backend().out, std::string("***interruzione\n") + bannerLine() + "\n");
}

TEST_F(CalendarRun, CtrlBreakExitsTheProcessWithStatusOne) {
    // This style starts the test program afresh for the child process instead of only forking. No
    // exit function is set here, so the break ends the child for real with status 1.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    testing::internal::GetCapturedStderr();  // the death test reads the error output itself
    EXPECT_EXIT(
        {
            setBreakHandler(onBreak);
            headless::breakKey();
            runCalendar(modes);
        },
        ::testing::ExitedWithCode(1), "");
    testing::internal::CaptureStderr();
}

}  // namespace
