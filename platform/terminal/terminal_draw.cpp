// Presenting the video memory: only the cells that changed since the last present, the
// cursor, and the notice that replaces the picture in a window smaller than 80 x 25.
#include <curses.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/terminal/terminal_state.h"

namespace terminal {
namespace {

static_assert(sizeof(Cell) == 2, "cells are compared as bytes");

void showNotice(TerminalState& t) {
    erase();
    char size[64];
    std::snprintf(size, sizeof size, "ora %d x %d.", COLS, LINES);
    const char* lines[] = {"Finestra troppo piccola:", "servono 80 x 25 caratteri,", size};
    int top = std::max(0, LINES / 2 - 1);
    for (int i = 0; i < 3 && top + i < LINES; ++i) {
        int length = static_cast<int>(std::strlen(lines[i]));
        int left = std::max(0, (COLS - length) / 2);
        mvaddnstr(top + i, left, lines[i], std::max(0, COLS - left));
    }
    curs_set(0);
    t.cursorShown = 0;
    wnoutrefresh(stdscr);
    doupdate();
}

}  // namespace

void presentVideo(TerminalState& t, const VideoMemory& vm) {
    t.lastVideo = &vm;
    if (!t.active || t.input.tooSmall) return;
    bool sameCursor = vm.cursorColumn == t.cursorColumn && vm.cursorRow == t.cursorRow &&
                      (vm.cursorShape == CursorShape::normal ? 1 : 0) == t.cursorShown;
    if (t.shadowValid && sameCursor &&
        std::memcmp(t.shadow.data(), vm.cells.data(), sizeof t.shadow) == 0)
        return;  // the common case of a polling loop: nothing changed
    bool changed = false;
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c) {
            const Cell& cell = vm.cells[r][c];
            if (t.shadowValid && t.shadow[r][c] == cell) continue;
            t.shadow[r][c] = cell;
            CellLook look = lookOf(cell.attr, t.colors);
            wchar_t text[2] = {t.glyphs[cell.ch], L'\0'};
            cchar_t cc;
            setcchar(&cc, text, look.attributes, look.pair, nullptr);
            mvadd_wch(r, c, &cc);  // ERR at the bottom-right cell, which is drawn all the same
            changed = true;
        }
    t.shadowValid = true;
    int shown = vm.cursorShape == CursorShape::normal ? 1 : 0;
    if (shown != t.cursorShown) {
        curs_set(shown);
        t.cursorShown = shown;
        changed = true;
    }
    if (changed || vm.cursorColumn != t.cursorColumn || vm.cursorRow != t.cursorRow) {
        t.cursorColumn = vm.cursorColumn;
        t.cursorRow = vm.cursorRow;
        wmove(stdscr, t.cursorRow - 1, t.cursorColumn - 1);
        wnoutrefresh(stdscr);
        doupdate();
    }
}

void checkSize(TerminalState& t) {
    if (LINES < kScreenRows || COLS < kScreenColumns) {
        t.input.tooSmall = true;
        showNotice(t);
        return;
    }
    // Large enough (again, or larger): repaint everything.
    t.input.tooSmall = false;
    erase();
    clearok(curscr, TRUE);
    t.shadowValid = false;
    t.cursorShown = -1;
    t.cursorColumn = t.cursorRow = 0;
    if (t.lastVideo) presentVideo(t, *t.lastVideo);
}

}  // namespace terminal
