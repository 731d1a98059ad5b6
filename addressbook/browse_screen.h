// The browse screen of the address book: one entry at a time in a fixed form, ten
// buttons with a focus ring that survives the visit, commands from keys and clicks.
#pragma once

#include <string>

// One visit: 0 after a normal visit, -1 when the screen could not open.
int runBrowseScreen();

// Puts the entry at that position into the browse form (" ???" when the book is empty).
void showRecord(int position);
void drawFocusRing();
// The frame, title and labels of the browse form, rows 1 to 17, in the current colours.
void printBrowseForm();

// What the screen says on leaving when changes could not be saved over a book that was
// only partly read.
extern const char* const kPartialBookLines[3];
