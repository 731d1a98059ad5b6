/*
 * Emulates a text-mode console on an in-memory grid of character and attribute cells, and leaves
 * the real terminal to the installed backend. Writing, scrolling and region copies change only the
 * grid; the backend gets it on start and stop, when a key is polled or read, when the mouse is
 * read, before a delay and on presentNow. A backend must be installed before any call that uses
 * it. Before consoleStart and after consoleStop printed text does not enter the grid, and only
 * plainPrint reaches standard output.
 */
#include "platform/console.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/backend.h"
#include "platform/cp437.h"

namespace {

VideoMemory gVideo;
ConsoleBackend* gInstalledBackend = nullptr;
BreakHandler gBreakHandler = nullptr;
int gPendingWork = 0;

bool inside(int column, int row) {
    return column >= 1 && column <= kScreenColumns && row >= 1 && row <= kScreenRows;
}

void scrollUp() {
    auto& cells = gVideo.cells;
    for (int r = 0; r + 1 < kScreenRows; ++r) cells[r] = cells[r + 1];
    for (auto& c : cells[kScreenRows - 1]) c = Cell{' ', gVideo.textAttribute};
}

// Leaves the column alone, so text needs "\r\n" to start at the left edge.
void lineFeed() {
    if (++gVideo.cursorRow > kScreenRows) {
        scrollUp();
        gVideo.cursorRow = kScreenRows;
    }
}

void present() {
    if (gVideo.takenOver) consoleBackend().present(gVideo);
}

// The first vsnprintf uses up its argument list, so it runs on a copy and args stays good for a
// second pass. 255 characters still fit in small; 256 need the vector, sized for the terminating
// zero too.
int vprint(bool keepAttributes, const char* format, va_list args) {
    char small[256];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return n;
    if (static_cast<size_t>(n) < sizeof small) {
        consoleWrite(small, n, keepAttributes);
    } else {
        std::vector<char> big(static_cast<size_t>(n) + 1);
        std::vsnprintf(big.data(), big.size(), format, args);
        consoleWrite(big.data(), n, keepAttributes);
    }
    return n;
}

}  // namespace

void ConsoleBackend::writeStdout(const char* text, int length) {
    std::string out = cp437::forTerminal(std::string_view(text, static_cast<size_t>(length)));
    std::fwrite(out.data(), 1, out.size(), stdout);
    std::fflush(stdout);
}

void setConsoleBackend(ConsoleBackend* backend) {
    gInstalledBackend = backend;
}

ConsoleBackend& consoleBackend() {
    if (!gInstalledBackend) {
        std::fputs("velmora: no console backend installed\n", stderr);
        std::abort();
    }
    return *gInstalledBackend;
}

VideoMemory& videoMemory() {
    return gVideo;
}

// The buffer takes two bytes a cell, row by row: columns 1-80 of rows 4-23 need 3200. On bad
// bounds it returns 0 and leaves the buffer unfilled.
int saveRegion(int left, int top, int right, int bottom, uint8_t* buffer) {
    if (!inside(left, top) || !inside(right, bottom) || left > right || top > bottom) return 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            const Cell& cell = gVideo.cells[r - 1][c - 1];
            *buffer++ = cell.ch;
            *buffer++ = cell.attr;
        }
    return 1;
}

int restoreRegion(int left, int top, int right, int bottom, const uint8_t* buffer) {
    if (!inside(left, top) || !inside(right, bottom) || left > right || top > bottom) return 0;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c) {
            Cell& cell = gVideo.cells[r - 1][c - 1];
            cell.ch = *buffer++;
            cell.attr = *buffer++;
        }
    return 1;
}

// Dropping positions off the screen keeps the cursor valid for consoleWrite and writeCellBios,
// which index the grid with it unchecked.
void gotoXY(int column, int row) {
    if (!inside(column, row)) return;
    gVideo.cursorColumn = column;
    gVideo.cursorRow = row;
}

int cursorColumn() {
    return gVideo.cursorColumn;
}
int cursorRow() {
    return gVideo.cursorRow;
}
void setCursorShape(CursorShape shape) {
    gVideo.cursorShape = shape;
}

void setTextColor(int color) {
    // Bits 0-3 the colour, bit 7 blink; the background stays.
    gVideo.textAttribute = static_cast<uint8_t>((gVideo.textAttribute & 0x70) | (color & 0x8F));
}

// Keeps the colour and blink bits: attribute 0x07 with background 1 becomes 0x17.
void setTextBackground(int color) {
    gVideo.textAttribute = static_cast<uint8_t>((gVideo.textAttribute & 0x8F) | ((color & 7) << 4));
}

uint8_t textAttribute() {
    return gVideo.textAttribute;
}

void consoleWrite(const char* text, int length, bool keepAttributes) {
    if (!gVideo.takenOver) {
        // Off the grid only plainPrint's text goes out; consolePrint's is dropped.
        if (keepAttributes && length > 0) consoleBackend().writeStdout(text, length);
        return;
    }
    for (int i = 0; i < length; ++i) {
        auto ch = static_cast<uint8_t>(text[i]);
        if (ch == '\n') {
            lineFeed();
        } else if (ch == '\r') {
            gVideo.cursorColumn = 1;
        } else {
            Cell& cell = gVideo.cells[gVideo.cursorRow - 1][gVideo.cursorColumn - 1];
            cell.ch = ch;
            if (!keepAttributes) cell.attr = gVideo.textAttribute;
            // The wrap comes right after the last column is filled, so a character put in the
            // bottom right cell scrolls the screen at once.
            if (++gVideo.cursorColumn > kScreenColumns) {
                gVideo.cursorColumn = 1;
                lineFeed();
            }
        }
    }
}

int consolePrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprint(false, format, args);
    va_end(args);
    return n;
}

int plainPrint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    int n = vprint(true, format, args);
    va_end(args);
    return n;
}

void clearScreen() {
    for (auto& row : gVideo.cells)
        for (auto& c : row) c = Cell{' ', gVideo.textAttribute};
    gVideo.cursorColumn = 1;
    gVideo.cursorRow = 1;
}

// Leaves the cursor where it is, so even the bottom right cell can be filled without scrolling.
void writeCellBios(uint8_t character, uint8_t attribute) {
    gVideo.cells[gVideo.cursorRow - 1][gVideo.cursorColumn - 1] = Cell{character, attribute};
}

void setBreakHandler(BreakHandler handler) {
    gBreakHandler = handler;
}

void checkBreak() {
    // takeBreak is asked first, so a break is used up even when no handler is set.
    if (consoleBackend().takeBreak() && gBreakHandler) gBreakHandler();
}

bool keyPressed() {
    present();
    checkBreak();
    return consoleBackend().keyWaiting();
}

int getRawKey() {
    present();
    for (;;) {
        checkBreak();
        // A negative value is no key: the loop goes round so that a break that ended the wait gets
        // handled.
        int key = consoleBackend().readRawKey();
        if (key >= 0) return key;
    }
}

// Calls nest: only the outermost begin and its matching end reach the backend, and a surplus end
// is ignored.
void beginPendingWork() {
    if (gPendingWork++ == 0) consoleBackend().setWorkPending(true);
}

void endPendingWork() {
    if (gPendingWork > 0 && --gPendingWork == 0) consoleBackend().setWorkPending(false);
}

void presentNow() {
    if (gVideo.takenOver) consoleBackend().presentNow(gVideo);
}

int mouseDriverWheel() {
    return consoleBackend().mouseWheel();
}

int mouseDriverShow() {
    return consoleBackend().mouseShow() ? 0 : -1;
}
void mouseDriverHide() {
    consoleBackend().mouseHide();
}

void mouseDriverRead(int& x, int& y, int& buttons) {
    present();
    MouseReport m = consoleBackend().mouseRead();
    // Cells become pixels, 8 to a cell: column 10 gives x 72. An unknown position, 0, reads as the
    // first cell. mouseDriverMove reverses this, taking x 72 to 79 back to column 10.
    x = m.column > 0 ? (m.column - 1) * 8 : 0;
    y = m.row > 0 ? (m.row - 1) * 8 : 0;
    buttons = m.buttons;
}

void mouseDriverMove(int x, int y) {
    consoleBackend().mouseMove(x / 8 + 1, y / 8 + 1);
}

void delayMs(int milliseconds) {
    // Shows what was drawn before the wait, which would otherwise stay hidden until it ended.
    present();
    consoleBackend().delay(milliseconds);
}

void sleepSeconds(int seconds) {
    delayMs(seconds * 1000);
}

void getSystemDate(int& year, int& month, int& day) {
    HostDateTime t = consoleBackend().now();
    year = t.year;
    month = t.month;
    day = t.day;
}

int setSystemDate(int year, int month, int day) {
    return consoleBackend().setDate(year, month, day);
}

void getSystemTime(int& hour, int& minute, int& second, int& hundredths) {
    HostDateTime t = consoleBackend().now();
    hour = t.hour;
    minute = t.minute;
    second = t.second;
    hundredths = t.hundredths;
}

void consoleStart() {
    gVideo.takenOver = true;
    consoleBackend().start();
    consoleBackend().present(gVideo);
}

void consoleStop() {
    if (!gVideo.takenOver) return;
    // The last picture goes out while the backend still has the terminal; the flag falls
    // afterwards, so a second call does nothing.
    consoleBackend().present(gVideo);
    consoleBackend().stop();
    gVideo.takenOver = false;
}
