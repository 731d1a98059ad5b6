/*
 * Lends the whole screen to a form and puts it back, in three steps that share one SavedScreen:
 * reserve, take, give back. takeScreen needs a reservation that returned 0. It leaves the pointer
 * hidden, and giveScreenBack shows it again.
 */
#include "addressbook/screen_save.h"

#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"

int reserveScreenSave(SavedScreen& saved) {
    saved.cells = obtainBuffer(kScreenSaveSize);
    return saved.cells ? 0 : -1;
}

void takeScreen(SavedScreen& saved) {
    mouseHide();
    saveRegion(1, 1, kScreenColumns, kScreenRows, saved.cells.get());
    saved.column = cursorColumn();
    saved.row = cursorRow();
    saved.foreground = currentTextColor();
    saved.background = currentBackColor();
    setTextColor(7);
    setTextBackground(1);
    clearScreen();
}

void giveScreenBack(SavedScreen& saved) {
    mouseHide();
    setTextColor(saved.foreground);
    setTextBackground(saved.background);
    clearScreen();
    restoreRegion(1, 1, kScreenColumns, kScreenRows, saved.cells.get());
    gotoXY(saved.column, saved.row);
    // The area is gone after this, so another use starts with reserveScreenSave.
    saved.cells.reset();
    mouseShow();
    flushKeys();
}
