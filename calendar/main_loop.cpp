#include "calendar/main_loop.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/banner.h"
#include "calendar/main_commands.h"
#include "calendar/main_screen.h"
#include "calendar/moves.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/data_dir.h"
#include "platform/dosfs.h"
#include "screen/dialogs.h"
#include "screen/input.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"
#include "screen/screen_save.h"

namespace {

void saveUserScreen() {
    takeSnapshot(calendarState.userScreen);
}

void restoreUserScreen() {
    if (calendarState.userScreen.cells)
        putSnapshotBack(calendarState.userScreen);
    else
        clearScreen();  // nothing could be saved: at least none of the calendar stays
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
    setTextColor(colourNumber(PcColour::lightGrey));
    setTextBackground(colourNumber(PcColour::green));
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

namespace {

// The mouse of one pass: both buttons ask to exit; a click goes to what it presses.
void pollMouse(LoopState& s) {
    int column = 0, row = 0, buttons = 0;
    bool click = s.mouse.poll(column, row, buttons);
    mouseWheelAt(column, row, mouseWheel());
    if (buttons == 3) {
        s.command = key::esc;
        s.fromMouse = true;
    } else if (click) {
        mousePress(s, column, row);
    }
}

// The pass's command: the mouse's, else a waiting key; Enter stands for the focused
// element's command. False when there is none.
bool takeCommand(LoopState& s) {
    if (!s.fromMouse) {
        if (!keyPressed()) return false;
        s.command = readKey();
    }
    if (s.command == key::enter) s.command = focusElement(calendarState.screen.focusIndex).command;
    return true;
}

// Keys typed ahead during a long command are dropped; the day arrows repeat.
void finishCommand(LoopState& s) {
    if (s.command != key::left && s.command != key::right) flushKeys();
    s.fromMouse = false;
}

// The pass shows the pointer again whatever a command left it as.
void refreshClock() {
    mouseHide();
    drawClock();
    mouseShow();
}

// Esc asks; NO goes on, SI or a question that cannot open ends the loop.
bool exitConfirmed(LoopState& s) {
    if (s.command != key::esc) return false;
    if (askConfirm("Conferma", "Vuoi veramente uscire?", "") != Answer::no) return true;
    s.command = kNoCommand;
    return false;
}

}  // namespace

void mainLoop(const ModeEntries& modes) {
    LoopState s;
    do {
        pollMouse(s);
        if (takeCommand(s)) {
            runCommand(s, modes);
            finishCommand(s);
        }
        refreshClock();
    } while (!exitConfirmed(s));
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
