#include "calendar/main_loop.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "calendar/banner.h"
#include "calendar/date_commands.h"
#include "calendar/date_state.h"
#include "calendar/main_screen.h"
#include "calendar/moves.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/dosfs.h"
#include "screen/dialogs.h"
#include "screen/draw.h"
#include "screen/input.h"

CalendarDate currentDate = kReferenceDate;

namespace {

constexpr KeyCode kNoCommand = -2;

// The user's screen as it was at start.
struct SavedScreen {
    int foreground = 7, background = 0;
    std::array<uint8_t, kScreenBytes> cells{};
    int column = 1, row = 1;
    bool taken = false;
} gSaved;

[[noreturn]] void exitProcess(int status) {
    std::exit(status);
}
ExitFunction gExit = exitProcess;

struct LoopState {
    KeyCode command = 0;
    bool fromMouse = false;
    int buttons = 0, previousButtons = 0;
    bool repeatClick = false;
};

// The command of each focus position; Enter on the blank button stays Enter.
constexpr std::array<KeyCode, 14> kFocusCommands = {
    key::esc,  key::altM, key::ctrlW, key::ctrlQ, key::ctrlX, key::ctrlZ, key::pgUp,
    key::pgDn, key::f7,   key::f2,    key::f3,    key::f10,   key::enter, key::f6,
};

struct ButtonCommand {
    MainButton button;
    KeyCode command;
};
constexpr std::array<ButtonCommand, 6> kButtonCommands = {{
    {MainButton::vista, key::altM},
    {MainButton::vaiA, key::f7},
    {MainButton::salva, key::f2},
    {MainButton::reset, key::f3},
    {MainButton::rubrica, key::f10},
    {MainButton::diario, key::f6},
}};

void saveUserScreen() {
    gSaved.foreground = currentTextColor();
    gSaved.background = currentBackColor();
    saveRegion(1, 1, kScreenColumns, kScreenRows, gSaved.cells.data());
    gSaved.column = cursorColumn();
    gSaved.row = cursorRow();
    gSaved.taken = true;
}

void restoreUserScreen() {
    setTextColor(gSaved.foreground);
    setTextBackground(gSaved.background);
    clearScreen();
    if (gSaved.taken) restoreRegion(1, 1, kScreenColumns, kScreenRows, gSaved.cells.data());
    gotoXY(gSaved.column, gSaved.row);
}

void redraw(Redraw what, const CalendarDate& date) {
    if (what == Redraw::full) drawCalendarFrame();
    if (what != Redraw::none) drawMonth(date);
}

void runMove(Redraw (*move)(CalendarDate&)) {
    mouseHide();
    redraw(move(currentDate), currentDate);
    mouseShow();
}

void scrollHelp(int to) {
    if (to < 0 || to > kLastScrollTop) return;
    mainScreen.scrollTop = to;
    mouseHide();
    drawHelpPanel(mainScreen.scrollTop);
    mouseShow();
}

// One of the help panel's scroll controls under a held or pressed button.
void scrollControl(LoopState& s, int to) {
    mouseHide();
    s.repeatClick = true;
    if (to >= 0 && to <= kLastScrollTop) mainScreen.scrollTop = to;
    drawHelpPanel(mainScreen.scrollTop);
    mouseShow();
    delayMs(50);
}

void setCommand(LoopState& s, KeyCode command) {
    s.command = command;
    s.fromMouse = true;
}

// A left press (or a held one where it repeats): the hot spots in their order.
void mousePress(LoopState& s, int column, int row) {
    if (row == 4 && column == 15) return setCommand(s, key::ctrlW);
    if (row == 4 && column == 25) return setCommand(s, key::ctrlQ);
    if (row == 4 && column == 31) return setCommand(s, key::ctrlX);
    if (row == 4 && column == 36) return setCommand(s, key::ctrlZ);
    if (row >= 8 && row <= 18 && column >= 4 && column <= 37) {
        if (dayAtClick(column, row, currentDate) == 1) setCommand(s, key::f6);
        return;
    }
    if (row == 1 && column >= 1 && column <= 3) {
        mouseHide();
        drawCloseBoxPressed();
        delayMs(100);
        drawCloseBox();
        mouseShow();
        return setCommand(s, key::esc);
    }
    for (const ButtonCommand& b : kButtonCommands) {
        if (!inHotSpot(b.button, column, row)) continue;
        if (trackMainButton(b.button)) setCommand(s, b.command);
        return;
    }
    if (column == 73 && row == 15) return scrollControl(s, mainScreen.scrollTop + 1);
    if (column == 73 && row == 5) return scrollControl(s, mainScreen.scrollTop - 1);
    bool dragging = s.previousButtons != 0;
    if (row >= 6 && row <= 14 && (column == 73 || (dragging && column >= 71 && column <= 75)))
        return scrollControl(s, ((row == 14 ? 13 : row) - 6) * 4);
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
                modes.monthView(currentDate);
                setCursorShape(CursorShape::normal);
                mouseShow();
                s.buttons = 1;
            }
            break;
        case key::f6:
            playButton(s, MainButton::diario);
            if (modes.diary) {
                modes.diary(currentDate);
                s.buttons = 1;
            }
            break;
        case key::f10:
            playButton(s, MainButton::rubrica);
            if (modes.addressBook) modes.addressBook();
            break;
        case key::f7:
            playButton(s, MainButton::vaiA);
            goToTypedDate(currentDate);
            break;
        case key::f2:
            playButton(s, MainButton::salva);
            saveDateToSystem(currentDate);
            break;
        case key::f3:
            playButton(s, MainButton::reset);
            mouseHide();
            moveToToday(currentDate);
            drawCalendarFrame();
            drawMonth(currentDate);
            mouseShow();
            break;
        case key::f4:
            mouseHide();
            moveToPreviousDate(currentDate);
            mouseShow();
            break;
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
            scrollHelp(mainScreen.scrollTop - 1);
            break;
        case key::pgDn:
            scrollHelp(mainScreen.scrollTop + 1);
            break;
        case key::tab:
        case key::shiftTab:
            mainScreen.focusIndex = s.command == key::tab ? (mainScreen.focusIndex + 1) % 14
                                                          : (mainScreen.focusIndex + 13) % 14;
            mouseHide();
            drawFocus();
            mouseShow();
            break;
        default:
            break;  // Esc is asked below; anything else does nothing
    }
}

}  // namespace

void setExitFunction(ExitFunction exitFunction) {
    gExit = exitFunction ? exitFunction : exitProcess;
}

void startCalendar() {
    currentDate = kReferenceDate;
    previousDate = kReferenceDate;
    dayCount = 0;
    resetMainScreenState();

    if (!fileExists("ARKIV")) {
        std::fputs("directory ARKIV non trovata!\n", stderr);
        if (makeDirectory("ARKIV") == 0) std::fputs("ARKIV ...creata.\n", stderr);
        std::fflush(stderr);
    }
    errorState.hardError = 0;

    consoleStart();
    saveUserScreen();
    setTextColor(7);
    setTextBackground(2);
    clearScreen();

    moveToToday(currentDate);
    drawCalendarFrame();
    drawMonth(currentDate);

    mouseHide();
    drawInputBox();
    drawHelpPanel(0);
    drawCloseBox();
    for (MainButton b : {MainButton::vaiA, MainButton::salva, MainButton::reset,
                         MainButton::rubrica, MainButton::blank, MainButton::diario})
        drawMainButton(b);
    drawFocus();
    mouseShow();
}

void mainLoop(const ModeEntries& modes) {
    LoopState s;
    for (;;) {
        s.previousButtons = s.buttons;
        int column = 0, row = 0;
        mousePoll(column, row, s.buttons);
        if (s.buttons == 3) {
            setCommand(s, key::esc);
        } else if (s.buttons == 1 && (s.previousButtons == 0 || s.repeatClick)) {
            s.repeatClick = false;
            mousePress(s, column, row);
        }

        if (s.fromMouse || keyPressed()) {
            if (!s.fromMouse) s.command = readKey();
            if (s.command == key::enter)
                s.command = kFocusCommands[static_cast<size_t>(mainScreen.focusIndex)];
            runCommand(s, modes);
            // Keys typed ahead during a long command are dropped; the day arrows repeat.
            if (s.command != key::left && s.command != key::right) flushKeys();
            s.fromMouse = false;
        }

        mouseHide();
        drawClock();
        mouseShow();

        if (s.command == key::esc) {
            if (askConfirm("Conferma", "Vuoi veramente uscire?", "") == 0)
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
    gExit(1);
}
