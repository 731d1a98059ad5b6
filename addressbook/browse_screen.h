// The browse screen of the address book: one entry at a time in a fixed form, ten
// buttons with a focus ring that survives the visit, commands from keys and clicks.
#pragma once

#include <string>

// One visit: 0 after a normal visit, -1 when the screen could not open.
int runBrowseScreen();

void drawFocusRing();

// What the screen says on leaving when changes could not be saved over a book that was
// only partly read.
extern const char* const kPartialBookLines[3];
