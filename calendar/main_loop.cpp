#include "calendar/main_loop.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/banner.h"
#include "calendar/date_commands.h"
#include "calendar/main_screen.h"
#include "calendar/moves.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/data_dir.h"
#include "platform/dosfs.h"
#include "screen/click.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

namespace {

constexpr KeyCode kNoCommand = -2;

struct LoopState {
    KeyCode command = 0;
    bool fromMouse = false;
    ClickDetector mouse;
};

void saveUserScreen() {
    takeSnapshot(calendarState.userScreen);
}

void restoreUserScreen() {
    if (calendarState.userScreen.cells)
        putSnapshotBack(calendarState.userScreen);
    else
        clearScreen();  // nothing could be saved: at least none of the calendar stays
}

void redraw(Redraw what, const CalendarDate& date) {
    if (what == Redraw::full) drawCalendarFrame();
    if (what != Redraw::none) drawMonth(date);
}

void runMove(Redraw (*move)(CalendarDate&)) {
    PointerHidden hidden;
    redraw(move(calendarState.date), calendarState.date);
}

void scrollHelp(int to) {
    if (to < 0 || to > kLastScrollTop) return;
    calendarState.screen.scrollTop = to;
    PointerHidden hidden;
    drawHelpPanel(calendarState.screen.scrollTop);
}

// One of the help panel's scroll controls under a held or pressed button: it acts again
// on every pass while the button stays down.
void scrollControl(LoopState& s, int to) {
    s.mouse.repeat = true;
    if (to >= 0 && to <= kLastScrollTop) calendarState.screen.scrollTop = to;
    {
        PointerHidden hidden;
        drawHelpPanel(calendarState.screen.scrollTop);
    }
    delayMs(50);
}

void setCommand(LoopState& s, KeyCode command) {
    s.command = command;
    s.fromMouse = true;
}

// A left press (or a held one where it repeats) on whatever the screen shows there.
void mousePress(LoopState& s, int column, int row) {
    MainHit hit = mainHotSpot(column, row, s.mouse.wasHeld);
    switch (hit.kind) {
        case MainSpot::arrow:
            return setCommand(s, hit.element->command);
        case MainSpot::grid:
            if (dayAtClick(column, row, calendarState.date) == 1) setCommand(s, key::f6);
            return;
        case MainSpot::closeBox:
            pressCloseBox();
            return setCommand(s, key::esc);
        case MainSpot::button:
            if (trackMainButton(hit.element->button)) setCommand(s, hit.element->command);
            return;
        case MainSpot::scrollDown:
            return scrollControl(s, calendarState.screen.scrollTop + 1);
        case MainSpot::scrollUp:
            return scrollControl(s, calendarState.screen.scrollTop - 1);
        case MainSpot::scrollTrack:
            return scrollControl(s, ((row == 14 ? 13 : row) - 6) * 4);
        case MainSpot::none:
            return;
    }
}

// The diary search over the calendar; a day it opens moves the calendar there first.
void runSearch(LoopState& s, const ModeEntries& modes) {
    if (!modes.search) return;
    bool moved = false;
    modes.search([&](const TargetDate& day) {
        moveToDate(day, calendarState.date);
        moved = true;
        if (modes.diary) modes.diary(calendarState.date);
    });
    if (moved) {
        PointerHidden hidden;
        drawCalendarFrame();
        drawMonth(calendarState.date);
    }
    s.mouse.previous = 1;  // a button still held from the search is no new click
}

// A button command from the keyboard plays its button first.
void playButton(const LoopState& s, MainButton button) {
    if (!s.fromMouse) pressMainButton(button);
}

void runCommand(LoopState& s, const ModeEntries& modes) {
    switch (s.command) {
        case key::altM:
            playButton(s, MainButton::vista);
            if (modes.monthView) {
                mouseHide();
                setCursorShape(CursorShape::hidden);
                modes.monthView(calendarState.date);
                setCursorShape(CursorShape::normal);
                mouseShow();
                s.mouse.previous = 1;
            }
            break;
        case key::f6:
            playButton(s, MainButton::diario);
            if (modes.diary) {
                modes.diary(calendarState.date);
                s.mouse.previous = 1;
            }
            break;
        case key::altC:
            runSearch(s, modes);
            break;
        case key::f10:
            playButton(s, MainButton::rubrica);
            if (modes.addressBook) modes.addressBook();
            break;
        case key::f7:
            playButton(s, MainButton::vaiA);
            goToTypedDate(calendarState.date);
            break;
        case key::f2:
            playButton(s, MainButton::salva);
            saveDateToSystem(calendarState.date);
            break;
        case key::f3:
            playButton(s, MainButton::reset);
            runMove([](CalendarDate& date) {
                moveToToday(date);
                return Redraw::full;
            });
            break;
        case key::f4: {
            PointerHidden hidden;
            moveToPreviousDate(calendarState.date);
            break;
        }
        case key::ctrlW:
            runMove(nextMonth);
            break;
        case key::ctrlQ:
            runMove(previousMonth);
            break;
        case key::ctrlX:
            runMove(nextYear);
            break;
        case key::ctrlZ:
            runMove(previousYear);
            break;
        case key::right:
            runMove(nextDay);
            break;
        case key::left:
            runMove(previousDay);
            break;
        case key::down:
            runMove(nextWeek);
            break;
        case key::up:
            runMove(previousWeek);
            break;
        case key::home:
            runMove(firstDayOfMonth);
            break;
        case key::end:
            runMove(lastDayOfMonth);
            break;
        case key::pgUp:
            scrollHelp(calendarState.screen.scrollTop - 1);
            break;
        case key::pgDn:
            scrollHelp(calendarState.screen.scrollTop + 1);
            break;
        case key::tab:
        case key::shiftTab: {
            calendarState.screen.focusIndex =
                s.command == key::tab
                    ? (calendarState.screen.focusIndex + 1) % kFocusCount
                    : (calendarState.screen.focusIndex + kFocusCount - 1) % kFocusCount;
            PointerHidden hidden;
            drawFocus();
            break;
        }
        default:
            break;  // Esc is asked below; anything else does nothing
    }
}

}  // namespace

void setExitFunction(ExitFunction exitFunction) {
    calendarState.exit = exitFunction;
}

void startCalendar() {
    calendarState.date = kReferenceDate;
    calendarState.previousDate = kReferenceDate;
    calendarState.dayCount = 0;
    resetMainScreenState();

    if (!fileExists("ARKIV")) {
        // Named in full only when VELMORA_DIR puts it outside the current directory.
        const std::string shown = dataDirShownName();
        std::fprintf(stderr, "directory %s non trovata!\n", shown.c_str());
        if (makeDirectory("ARKIV") == 0) std::fprintf(stderr, "%s ...creata.\n", shown.c_str());
        std::fflush(stderr);
    }
    errorState.hardError = 0;

    consoleStart();
    saveUserScreen();
    setTextColor(7);
    setTextBackground(2);
    clearScreen();

    moveToToday(calendarState.date);
    drawCalendarFrame();
    drawMonth(calendarState.date);

    {
        PointerHidden hidden;
        drawInputBox();
        drawHelpPanel(0);
        drawCloseBox();
        for (MainButton b : {MainButton::vaiA, MainButton::salva, MainButton::reset,
                             MainButton::rubrica, MainButton::blank, MainButton::diario})
            drawMainButton(b);
        drawFocus();
    }
    mouseShow();
}

void mainLoop(const ModeEntries& modes) {
    LoopState s;
    for (;;) {
        int column = 0, row = 0, buttons = 0;
        bool click = s.mouse.poll(column, row, buttons);
        if (buttons == 3)
            setCommand(s, key::esc);
        else if (click)
            mousePress(s, column, row);

        if (s.fromMouse || keyPressed()) {
            if (!s.fromMouse) s.command = readKey();
            if (s.command == key::enter)
                s.command = focusElement(calendarState.screen.focusIndex).command;
            runCommand(s, modes);
            // Keys typed ahead during a long command are dropped; the day arrows repeat.
            if (s.command != key::left && s.command != key::right) flushKeys();
            s.fromMouse = false;
        }

        // The pass shows the pointer again whatever a command left it as.
        mouseHide();
        drawClock();
        mouseShow();

        if (s.command == key::esc) {
            if (askConfirm("Conferma", "Vuoi veramente uscire?", "") == Answer::no)
                s.command = kNoCommand;
            else
                break;
        }
    }
}

void shutdownCalendar() {
    mouseHide();
    restoreUserScreen();
    consoleStop();
    plainPrint("%s\n", bannerLine());
}

int runCalendar(const ModeEntries& modes) {
    if (!bannerIntact()) return 1;
    startCalendar();
    mainLoop(modes);
    shutdownCalendar();
    return 0;
}

void onBreak() {
    mouseHide();
    restoreUserScreen();
    setCursorShape(CursorShape::normal);
    consoleStop();
    plainPrint("***interruzione\n");
    plainPrint("%s\n", bannerLine());
    if (calendarState.exit)
        calendarState.exit(1);
    else
        std::exit(1);
}
