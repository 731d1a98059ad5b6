// The editor's event loop: one pass polls the keyboard, the clock and the mouse, turns
// what it found into one KeyCode and runs that command to its end.
#pragma once

#include "screen/input.h"

// A click on the editor screen: moves the cursor on a page cell, switches the symbol set,
// or gives the KeyCode the cell stands for (0 when it gives none).
KeyCode editorClickKey(int column, int row);
// Runs the command of a KeyCode (after the menus resolved it). Returns 1 when the editor
// is to be left, 0 otherwise; a KeyCode that no command handles does nothing.
int runEditorCommand(KeyCode k);
// Passes until a command says the editor is to be left.
void runEditorLoop();
