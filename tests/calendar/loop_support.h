// A fixture that runs the whole calendar on the headless console, with fake modes.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "calendar/main_loop.h"
#include "calendar/main_screen.h"
#include "platform/console.h"
#include "screen/input.h"
#include "tests/support/screen_test.h"

struct ModeCall {
    char mode;  // 'd' diary, 'm' month view, 'a' address book
    CalendarDate date;
    bool mouseShown;
    CursorShape cursor;
};

class CalendarRun : public ScreenTest {
  protected:
    static inline std::vector<ModeCall> calls;

    static int fakeDiary(const CalendarDate& date) {
        calls.push_back({'d', date, mouseActive, videoMemory().cursorShape});
        scribble();
        return 0;
    }
    static void fakeMonthView(const CalendarDate& date) {
        calls.push_back({'m', date, mouseActive, videoMemory().cursorShape});
        scribble();
    }
    static void fakeAddressBook() {
        calls.push_back({'a', CalendarDate{}, mouseActive, videoMemory().cursorShape});
        scribble();
    }
    // A mode that did not give the screen back: the calendar must not repaint over it.
    static void scribble() { videoMemory().cells[9][9].ch = '#'; }

    void SetUp() override {
        ScreenTest::SetUp();
        calls.clear();
        modes = ModeEntries{fakeDiary, fakeMonthView, fakeAddressBook};
        headless::setDate(1997, 9, 5);
        headless::setTime(12, 0, 0);
        testing::internal::CaptureStderr();
    }
    void TearDown() override {
        stderrText = testing::internal::GetCapturedStderr();
        ScreenTest::TearDown();
    }

    // A mouse report with no button: keys on either side of it are not typed ahead.
    static void pause() { headless::mouseAt(80, 25, 0); }
    // One key as its own command.
    static void press(int keyCode) {
        headless::key(keyCode);
        pause();
    }
    // A click, then the main loop's own poll of the released button.
    static void clickAt(int column, int row) {
        headless::click(column, row);
        pause();
    }
    // Esc and SI on the exit question.
    static void quit() {
        press(27);
        headless::key(13);
    }
    // Runs the calendar over the script; the loop must end through the exit question.
    void run() {
        EXPECT_EQ(runCalendar(modes), 0);
        expectScriptDone();
    }
    // Looks at the running calendar at this point of the script.
    static void check(std::function<void()> f) { headless::action(std::move(f)); }

    ModeEntries modes;
    std::string stderrText;
};
