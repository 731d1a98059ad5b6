// The commands of the main screen: what a key, Enter on the focus or a mouse press runs.
#pragma once

#include "calendar/mode_entries.h"
#include "screen/click.h"
#include "screen/input.h"

// What one pass of the main loop works on.
struct LoopState {
    KeyCode command = 0;  // kNoCommand after a refused exit
    bool fromMouse = false;
    ClickDetector mouse;
};
inline constexpr KeyCode kNoCommand = -2;

// A left press (or a held one where it repeats) on whatever the screen shows there; sets
// the command when the press asks for one.
void mousePress(LoopState& s, int column, int row);
// The wheel turned steps (negative up) with the pointer there: over the help panel it
// scrolls the panel.
void mouseWheelAt(int column, int row, int steps);
// Runs the command to its end: a button command from the keyboard plays its button
// first; Esc is left to the loop's exit question.
void runCommand(LoopState& s, const ModeEntries& modes);
