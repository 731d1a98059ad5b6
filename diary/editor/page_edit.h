// The diary page in screen rows 4-23 and the commands that edit it. Every command reads
// and rewrites the screen cells; a blank cell is a space in the page colours.
#pragma once

#include <cstdint>

#include "screen/input.h"

// editor.run.pageBackground * 16 + editor.run.pageForeground.
uint8_t pageAttribute();
// Page colours from the page just loaded: the cell at column 80 of row 23 when it holds a
// space, white on blue otherwise. Call after every successful load.
void takePageColoursFromPage();
// White on blue: a day without a page, or one that could not be read.
void resetPageColours();

bool isBlankCell(int column, int row);
bool rowBlankFrom(int column, int row);
int firstTextColumn(int row);  // 80 for a blank row
int lastTextColumn(int row);   // 1 for a blank row
bool pageIsBlank();

void blankRow(int row);
int openRow(int row);         // 0, or -1 (row 23, text on row 23, no buffer)
int removeRow(int row);       // 0, or -1 (no buffer: nothing changed)
int removeBlankRow(int row);  // 0, or -1 (row 23, row not blank, no buffer)
// Spaces in the current text colour over the page, which then become the page colours.
void clearPage();

// Runs the editing or cursor command of a KeyCode on the page at the cursor: cursor keys,
// characters 32-255, Enter, Backspace, Tab, Del, Ctrl+F/Y/D/X/K/V, Alt+C, Ins and the six
// colour keys. Returns false, doing nothing, for any other KeyCode. Shows "inserimento" /
// "soprascrittura" itself and updates "INS"/"SOP"; after a colour key the caller redraws
// the colour bar (isColourKey tells which KeyCodes are colour keys).
bool runEditCommand(KeyCode k);
bool isColourKey(KeyCode k);

// Messages on the status row: centred on row 2, cursor put back, messageShown set.
void showStatusMessage(const char* text);
// Writes "INS" or "SOP" at columns 76-78 of row 1 from editor.visit.insertMode.
void drawInsertIndicator();
