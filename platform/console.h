// The PC text console: one video memory of 25 x 80 cells that every drawing call writes
// and reads, and the keyboard, mouse, clock and exit services behind it. A backend
// (terminal or headless) presents the cells and delivers raw input.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "platform/video_memory.h"

// The one video memory of the program.
VideoMemory& videoMemory();

// Rectangles of cells, two bytes a cell, row by row; 1 when copied, 0 when off the screen.
int saveRegion(int left, int top, int right, int bottom, uint8_t* buffer);
int restoreRegion(int left, int top, int right, int bottom, const uint8_t* buffer);

void gotoXY(int column, int row);  // off-screen positions are ignored
int cursorColumn();
int cursorRow();
void setCursorShape(CursorShape shape);

void setTextColor(int color);       // 0-15, +128 to blink
void setTextBackground(int color);  // 0-7
uint8_t textAttribute();

// Text at the cursor: consolePrint in the current attribute, plainPrint keeping each
// cell's attribute (or to standard output before the screen is taken over / after it is
// given back). "\n" goes down one row, "\r" to column 1; wraps after 80, scrolls at 25.
int consolePrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
int plainPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));
void consoleWrite(const char* text, int length, bool keepAttributes);

void clearScreen();
void writeCellBios(uint8_t character, uint8_t attribute);

// Keyboard: a raw key is a character byte, or 0 followed by the scan code. An idle
// program's polls may sleep until the next moment the screen can change.
bool keyPressed();
int getRawKey();
// Work pending (a search between batches, a paste being typed): while at least one such
// scope is open, polls never sleep; input still reaches them at once.
void beginPendingWork();
void endPendingWork();
// Shows what is drawn now, before a slow step, even while input waits.
void presentNow();

// Mouse driver functions 1-4. Positions are pixels, 8 to a cell. Show returns 0, or -1
// when no pointer is there (the carry flag of the driver).
int mouseDriverShow();
void mouseDriverHide();
void mouseDriverRead(int& x, int& y, int& buttons);
void mouseDriverMove(int x, int y);
// The wheel's steps since the last call (the driver's wheel counter): negative up.
int mouseDriverWheel();

// Clock and calendar.
void delayMs(int milliseconds);
void sleepSeconds(int seconds);
void getSystemDate(int& year, int& month, int& day);  // month 1-12
int setSystemDate(int year, int month, int day);      // 0, or -1 with errno
void getSystemTime(int& hour, int& minute, int& second, int& hundredths);

// Ctrl+Break: the handler runs at the next keyboard poll after the key (or SIGINT).
using BreakHandler = void (*)();
void setBreakHandler(BreakHandler handler);
void checkBreak();

// Taking the screen over and giving it back (the terminal's alternate screen).
void consoleStart();
void consoleStop();
