#include "calendar/main_commands.h"

#include <array>

#include "calendar/date_commands.h"
#include "calendar/main_screen.h"
#include "calendar/moves.h"
#include "platform/console.h"
#include "screen/list_scroll.h"
#include "screen/pointer_guard.h"

namespace {

// Scroll repeats about this often while a button is held on a scroll control.
constexpr int kScrollRepeatMs = 50;

void setCommand(LoopState& s, KeyCode command) {
    s.command = command;
    s.fromMouse = true;
}

void redraw(Redraw what, const CalendarDate& date) {
    if (what == Redraw::full) drawCalendarFrame();
    if (what != Redraw::none) drawMonth(date);
}

using Move = Redraw (*)(CalendarDate&);

void runMove(Move move) {
    PointerHidden hidden;
    redraw(move(calendarState.date), calendarState.date);
}

Redraw backToToday(CalendarDate& date) {
    moveToToday(date);
    return Redraw::full;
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
    delayMs(kScrollRepeatMs);
}

void moveFocus(int step) {
    MainScreenState& screen = calendarState.screen;
    screen.focusIndex = (screen.focusIndex + step + kFocusCount) % kFocusCount;
    PointerHidden hidden;
    drawFocus();
}

// A button command from the keyboard plays its button; the blank one has no command.
void playButtonOf(const LoopState& s) {
    if (s.fromMouse) return;
    for (int i = 0; i < kFocusCount; ++i) {
        const MainElement& e = focusElement(i);
        if (e.kind == MainSpot::button && e.button != MainButton::blank && e.command == s.command)
            return pressMainButton(e.button);
    }
}

// --- the full-screen modes: each gives the screen back, so nothing is redrawn after ----

// A button still held when a mode returns is no new click on the calendar.
void afterMode(LoopState& s) {
    s.mouse.previous = 1;
}

void openMonthView(LoopState& s, const ModeEntries& modes) {
    if (!modes.monthView) return;
    mouseHide();
    setCursorShape(CursorShape::hidden);
    modes.monthView(calendarState.date);
    setCursorShape(CursorShape::normal);
    mouseShow();
    afterMode(s);
}

void openDiary(LoopState& s, const ModeEntries& modes) {
    if (!modes.diary) return;
    modes.diary(calendarState.date);
    afterMode(s);
}

void openAddressBook(LoopState&, const ModeEntries& modes) {
    if (modes.addressBook) modes.addressBook();
}

// The diary search over the calendar; a day it opens moves the calendar there first, and
// the calendar is redrawn before the window stands over it again.
void openSearch(LoopState& s, const ModeEntries& modes) {
    if (!modes.search) return;
    modes.search(
        [&](const TargetDate& day) {
            moveToDate(day, calendarState.date);
            if (modes.diary) modes.diary(calendarState.date);
            // The calendar under the search's window shows the day it moved to.
            runMove([](CalendarDate&) { return Redraw::full; });
        },
        [] {
            PointerHidden hidden;
            drawClock();
        });
    afterMode(s);
}

// --- the commands on whole dates and on the screen itself ------------------------------

void goToDate(LoopState&, const ModeEntries&) {
    goToTypedDate(calendarState.date);
}

void saveDate(LoopState&, const ModeEntries&) {
    saveDateToSystem(calendarState.date);
}

void backToPreviousDate(LoopState&, const ModeEntries&) {
    PointerHidden hidden;
    moveToPreviousDate(calendarState.date);
}

struct MoveKey {
    KeyCode key;
    Move move;
};
constexpr std::array<MoveKey, 11> kMoveKeys = {{
    {key::ctrlW, nextMonth},
    {key::ctrlQ, previousMonth},
    {key::ctrlX, nextYear},
    {key::ctrlZ, previousYear},
    {key::right, nextDay},
    {key::left, previousDay},
    {key::down, nextWeek},
    {key::up, previousWeek},
    {key::home, firstDayOfMonth},
    {key::end, lastDayOfMonth},
    {key::f3, backToToday},
}};

struct CommandKey {
    KeyCode key;
    void (*run)(LoopState&, const ModeEntries&);
};
constexpr std::array<CommandKey, 12> kCommandKeys = {{
    {key::altM, openMonthView},
    {key::f6, openDiary},
    {key::f10, openAddressBook},
    {key::altC, openSearch},
    // The search's way in where Alt does not arrive (a terminal sending it as an 8-bit
    // character): the key every program finds with.
    {key::ctrlF, openSearch},
    {key::f7, goToDate},
    {key::f2, saveDate},
    {key::f4, backToPreviousDate},
    {key::pgUp,
     [](LoopState&, const ModeEntries&) { scrollHelp(calendarState.screen.scrollTop - 1); }},
    {key::pgDn,
     [](LoopState&, const ModeEntries&) { scrollHelp(calendarState.screen.scrollTop + 1); }},
    {key::tab, [](LoopState&, const ModeEntries&) { moveFocus(1); }},
    {key::shiftTab, [](LoopState&, const ModeEntries&) { moveFocus(-1); }},
}};

}  // namespace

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

void mouseWheelAt(int column, int row, int steps) {
    const bool onHelp = column >= kHelpLeft && column <= kHelpLeft + kHelpInside + 1 &&
                        row >= kHelpTop && row <= kHelpTop + kHelpVisibleLines + 1;
    if (!onHelp || steps == 0) return;
    const int top = calendarState.screen.scrollTop;
    ListPosition p = scrolledBy({top, top}, kHelpLineCount, kHelpVisibleLines, steps * kWheelLines);
    if (p.top != top) scrollHelp(p.top);
}

void runCommand(LoopState& s, const ModeEntries& modes) {
    playButtonOf(s);
    for (const MoveKey& m : kMoveKeys)
        if (m.key == s.command) return runMove(m.move);
    for (const CommandKey& c : kCommandKeys)
        if (c.key == s.command) return c.run(s, modes);
}
