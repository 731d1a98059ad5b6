/*
 * Copies the text screen into an obtained buffer along with cursor, colours and pointer state,
 * then writes it all back once, the buffer itself telling whether a save is held.
 */
#include "screen/screen_save.h"

#include "screen/input.h"

bool takeSnapshot(ScreenSnapshot& s) {
    bool shown = mouseActive;
    mouseHide();
    s.cells = obtainBuffer(kScreenSaveBytes);
    if (!s.cells) {
        if (shown) mouseShow();
        return false;
    }
    saveRegion(1, 1, kScreenColumns, kScreenRows, s.cells.get());
    s.pointerShown = shown;
    s.column = cursorColumn();
    s.row = cursorRow();
    s.shape = videoMemory().cursorShape;
    s.attribute = textAttribute();
    return true;
}

void putSnapshotBack(ScreenSnapshot& s) {
    if (!s.cells) return;
    mouseHide();
    setTextColor(s.attribute & 0x8F);
    // Bit 7 travels with the foreground and bits 4 to 6 are the background: 0x9E splits into 0x8E
    // and 1.
    setTextBackground((s.attribute >> 4) & 7);
    clearScreen();
    restoreRegion(1, 1, kScreenColumns, kScreenRows, s.cells.get());
    s.cells.reset();
    gotoXY(s.column, s.row);
    setCursorShape(s.shape);
    if (s.pointerShown) mouseShow();
}
