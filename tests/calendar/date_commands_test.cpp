/*
 * Tests parsing a typed date, the commands that move the calendar to a date, and the one that
 * hands its date to the system clock. The DateCommands tests queue keys, clicks and checks as a
 * script, and run() then plays it through the main loop, so a check sees the screen at its own
 * place in the script. The SaveDate tests skip the loop: they queue the answer to the question,
 * then call saveDateToSystem directly.
 */
#include "calendar/date_commands.h"

#include <gtest/gtest.h>

#include <string>

#include "calendar/main_loop.h"
#include "calendar/main_screen.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "screen/input.h"
#include "tests/calendar/calendar_support.h"
#include "tests/calendar/loop_support.h"

namespace {

struct ParseCase {
    const char* text;
    int ok;
    // Months count from zero, so 05/09/1997 expects month 8. Rejected rows keep the zeros, which
    // the loop never compares.
    int year = 0, month = 0, day = 0;
};

TEST(ParseDate, AcceptsOnlyFullDaysMonthsAndFourDigitYears) {
    // Every accepted text is exactly ten characters with both slashes in place; 5/9/1997 padded to
    // ten with blanks still fails. 29 February passes for 1900 but not for 1997, and the years
    // 0000 and 9999 are both accepted.
    const ParseCase cases[] = {
        {"05/09/1997", 1, 1997, 8, 5},
        {"29/02/1996", 1, 1996, 1, 29},
        {"29/02/1900", 1, 1900, 1, 29},
        {"01/01/0000", 1, 0, 0, 1},
        {"31/12/9999", 1, 9999, 11, 31},
        {"30/04/2024", 1, 2024, 3, 30},
        {"5/9/1997  ", 0},
        {"05-09-1997", 0},
        {"31/02/1997", 0},
        {"00/09/1997", 0},
        {"05/13/1997", 0},
        {"05/00/1997", 0},
        {"05/09/97  ", 0},
        {"29/02/1997", 0},
        {"31/04/1997", 0},
        {"          ", 0},
        {" 5/09/1997", 0},
        {"+5/09/1997", 0},
        {"05/09/199", 0},
        {"05/09/19a7", 0},
    };
    for (const ParseCase& c : cases) {
        // Year 0 and month 0 are valid results, so the fields start at -1; a field that parseDate
        // leaves unset then shows up as a mismatch.
        TargetDate target{-1, -1, -1};
        EXPECT_EQ(parseDate(c.text, target), c.ok) << "'" << c.text << "'";
        if (!c.ok) continue;
        EXPECT_EQ(target.year, c.year) << c.text;
        EXPECT_EQ(target.month, c.month) << c.text;
        EXPECT_EQ(target.day, c.day) << c.text;
    }
}

class DateCommands : public CalendarRun {
  protected:
    // F7 with a typed text and Enter, as its own command.
    static void typeDate(const char* text) {
        headless::key(key::f7);
        headless::text(text);
        headless::key(key::enter);
        pause();
    }
    static std::string boxLine(int row) { return headless::textAt(47, row, 26); }
};

TEST_F(DateCommands, TypedDateMovesAndCountsTheDays) {
    headless::setDate(2000, 1, 1);
    headless::key(key::f7);
    // Queued between F7 and the text, so it runs while the prompt is still empty, with the cursor
    // at the start of the field.
    check([] {
        EXPECT_EQ(headless::textAt(47, 22, 16), "(es. gg/mm/aaaa)");
        EXPECT_EQ(cursorColumn(), 47);
        EXPECT_EQ(cursorRow(), 21);
    });
    headless::text("05/09/1997");
    headless::key(key::enter);
    pause();
    check([] {
        EXPECT_EQ(calendarState.date.weekday, 5);
        EXPECT_EQ(headless::textAt(44, 2, 32), "Oggi 5 SETTEMBRE 1997 Venerdi   ");
        EXPECT_EQ(headless::textAt(27, 20, 10), "01/01/2000");
        // From 5 September 1997 it is 730 days to the same day in 1999 and 118 more to 1 January
        // 2000, giving 848. The count is positive although the move goes back in time.
        EXPECT_EQ(headless::textAt(6, 21, 23), "e 05/09/1997: 848      ");
        EXPECT_EQ(boxLine(21), std::string(26, ' '));  // typed text wiped
        EXPECT_EQ(boxLine(22), std::string(26, ' '));
    });
    // The same date again: zero days.
    typeDate("05/09/1997");
    check([] { EXPECT_EQ(headless::textAt(6, 21, 23), "e 05/09/1997: 0        "); });
    typeDate("01/01/0000");
    check([] {
        EXPECT_EQ(calendarState.date.year, 0);
        EXPECT_EQ(headless::textAt(32, 4, 4), "0000");
    });
    quit();
    run();
}

TEST_F(DateCommands, RejectedTextStaysUntilTheNextGridRedraw) {
    typeDate("31/02/1997");
    check([] {
        EXPECT_EQ(headless::textAt(47, 21, 10), "31/02/1997");
        // The error replaces the hint line, and the move is not made: date, first date and day
        // count keep their values from the start.
        EXPECT_EQ(headless::textAt(47, 22, 16), "*** ERRORE ! ***");
        EXPECT_EQ(headless::attrAt(47, 22), 0x07);
        EXPECT_EQ(headless::textAt(6, 20, 31), "numero di giorni tra 19/02/1971");
        EXPECT_EQ(calendarState.dayCount, 9695);
        EXPECT_EQ(calendarState.date.day, 5);
        EXPECT_TRUE(calendarState.screen.inputBoxDirty);
    });
    press(key::right);
    check([] {
        EXPECT_EQ(boxLine(21), std::string(26, ' '));
        EXPECT_EQ(boxLine(22), std::string(26, ' '));
        EXPECT_EQ(headless::textAt(45, 21, 2), "\\>");
        EXPECT_FALSE(calendarState.screen.inputBoxDirty);
    });
    quit();
    run();
}

TEST_F(DateCommands, EscInThePromptChangesNothing) {
    std::string before;
    pause();
    pause();  // the first pass has drawn the clock
    check([&before] { before = headless::screenDump(); });
    headless::key(key::f7);
    headless::text("12/");
    headless::key(key::esc);
    pause();
    check([&before] {
        EXPECT_EQ(headless::screenDump(), before);
        EXPECT_EQ(cursorColumn(), 6);  // back on the focused Vista
        EXPECT_EQ(cursorRow(), 4);
        EXPECT_TRUE(mouseActive);  // the pointer is back although nothing was redrawn
        EXPECT_FALSE(calendarState.screen.inputBoxDirty);
        EXPECT_EQ(calendarState.dayCount, 9695);
    });
    quit();
    run();
}

TEST_F(DateCommands, F4TogglesBetweenTheLastTwoDates) {
    // F4 goes to the date last left, which at the start is the reference date, and the date it
    // leaves becomes the next target; a second press therefore comes back with the same 9695 days.
    press(key::f4);
    check([] { EXPECT_TRUE(sameDate(calendarState.date, kReferenceDate)); });
    press(key::f4);
    check([] {
        EXPECT_TRUE(sameDate(calendarState.date, calendarDate(1997, 8, 5)));
        EXPECT_EQ(headless::textAt(6, 21, 23), "e 05/09/1997: 9695     ");
    });
    // A month ahead to 5 October makes 5 September the date left, so two presses of F4 go there
    // and return.
    press(key::ctrlW);
    press(key::f4);
    press(key::f4);
    check([] { EXPECT_TRUE(sameDate(calendarState.date, calendarDate(1997, 9, 5))); });
    quit();
    run();
}

TEST_F(DateCommands, ResetReturnsToToday) {
    press(key::ctrlX);
    // F3 takes today from the system clock, still 5 September 1997, and counts as a move from 5
    // September 1998, hence 365 days.
    press(key::f3);
    check([] {
        EXPECT_TRUE(sameDate(calendarState.date, calendarDate(1997, 8, 5)));
        EXPECT_EQ(headless::textAt(27, 20, 10), "05/09/1998");
        EXPECT_EQ(headless::textAt(6, 21, 23), "e 05/09/1997: 365      ");
    });
    quit();
    run();
}

// Salva: the question, the year range and the host's answer.
class SaveDate : public CalendarRun {
  protected:
    void SetUp() override {
        CalendarRun::SetUp();
        startCalendar();
    }
    void TearDown() override {
        expectScriptDone();
        CalendarRun::TearDown();
    }
    // Runs the question inside the call, so the keys that answer it must be queued before. month0
    // counts from zero; the result is 0 when the clock was set and -1 otherwise.
    int save(int year, int month0, int day) {
        calendarState.date = calendarDate(year, month0, day);
        return saveDateToSystem(calendarState.date);
    }
    // One cell wider than the box's inside: the two error texts on row 21 are 27 cells long and
    // run over the edge in column 73.
    static std::string box(int row) { return headless::textAt(47, row, 27); }
    static std::string clockDate() {
        const auto& c = headless::backend().clock;
        return std::to_string(c.day) + "/" + std::to_string(c.month) + "/" + std::to_string(c.year);
    }
};

TEST_F(SaveDate, YearsOutsideTheRangeAreNeverHandedToTheSystem) {
    for (int year : {1979, 2100}) {
        check([] {
            EXPECT_NE(headless::rowText(11).find("Vuoi veramente cambiare la"), std::string::npos);
            EXPECT_NE(headless::rowText(12).find("data del sistema?"), std::string::npos);
        });
        headless::key(key::enter);
        EXPECT_EQ(save(year, 5, 1), -1) << year;
        EXPECT_EQ(box(21), "•Errore! Data non accettata") << year;
        EXPECT_EQ(headless::attrAt(47, 21), 0x07);
        // Both bounds are excluded, so 1980 and 2099 are the first and last years that can be set.
        EXPECT_EQ(headless::textAt(47, 22, 26), "    2100 > anno > 1979    ");
        EXPECT_EQ(clockDate(), "5/9/1997");
        EXPECT_TRUE(calendarState.screen.inputBoxDirty);
    }
}

TEST_F(SaveDate, DatesInTheRangeSetTheSystemDate) {
    struct Case {
        int year, month0, day;
        const char* line;
        const char* clock;
    } cases[] = {
        {2099, 11, 31, "data sistema: 31/12/2099  ", "31/12/2099"},
        {1980, 0, 1, "data sistema: 01/01/1980  ", "1/1/1980"},
    };
    for (const Case& c : cases) {
        headless::key(key::enter);
        EXPECT_EQ(save(c.year, c.month0, c.day), 0);
        EXPECT_EQ(headless::textAt(47, 21, 26), "O.K." + std::string(22, ' '));
        EXPECT_EQ(headless::textAt(47, 22, 26), c.line);
        EXPECT_EQ(clockDate(), c.clock);
    }
    // The message goes with the next grid redraw.
    drawMonth(calendarState.date);
    // Redrawing the grid blanks the message and leaves the edge in column 73 whole.
    EXPECT_EQ(box(21), std::string(26, ' ') + "│");
}

TEST_F(SaveDate, NoLeavesEverythingAsItWas) {
    const std::string before = headless::screenDump();
    headless::keys({key::right, key::enter});
    EXPECT_EQ(saveDateToSystem(calendarState.date), -1);
    EXPECT_EQ(headless::screenDump(), before);
    EXPECT_FALSE(calendarState.screen.inputBoxDirty);
    EXPECT_EQ(clockDate(), "5/9/1997");
}

TEST_F(SaveDate, AQuestionThatCannotOpenSetsNothing) {
    headless::setDate(2001, 2, 3);
    const std::string before = headless::screenDump();
    // The question needs a buffer to open; with that refused it cannot ask, and the call returns
    // -1 although no key was queued.
    refuseBuffers(1);
    EXPECT_EQ(save(1999, 0, 1), -1);
    EXPECT_EQ(clockDate(), "3/2/2001");
    EXPECT_EQ(headless::screenDump(), before);
}

TEST_F(SaveDate, ARefusedClockIsReportedNotCalledOK) {
    headless::backend().setDateResult = -1;
    headless::key(key::enter);
    // 2001 passes the range check, so the -1 comes from the clock refusing the date.
    EXPECT_EQ(save(2001, 4, 6), -1);
    EXPECT_EQ(box(21), "•Errore! Data non impostata");
    EXPECT_EQ(headless::textAt(47, 22, 26), "errore: accesso negato.   ");
    EXPECT_EQ(headless::textAt(73, 22, 1), "│");  // the box's edge is left alone
    EXPECT_EQ(clockDate(), "5/9/1997");
    EXPECT_TRUE(calendarState.screen.inputBoxDirty);
}

TEST_F(DateCommands, SalvaFromTheKeyboardAndTheButton) {
    press(key::f2);
    headless::key(key::enter);
    pause();
    check([] { EXPECT_EQ(headless::textAt(47, 21, 4), "O.K."); });
    press(key::right);
    check([] { EXPECT_EQ(headless::textAt(47, 21, 4), "    "); });
    clickAt(57, 18);
    headless::key(key::enter);
    pause();
    check([] {
        EXPECT_EQ(headless::textAt(47, 22, 24), "data sistema: 06/09/1997");
        EXPECT_EQ(headless::backend().clock.day, 6);
    });
    quit();
    run();
}

}  // namespace
