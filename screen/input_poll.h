// One pass of a hand-written polling loop: the mouse with its click edge and wheel, and a
// key when one waits. Each screen keeps its own rules: which it polls first, what a click
// or a key does there.
#pragma once

#include "platform/console.h"
#include "screen/click.h"
#include "screen/input.h"

struct InputPoll {
    ClickDetector mouse;
    int column = 0, row = 0, buttons = 0;  // of the last mouse poll
    int wheel = 0;                         // its wheel steps: negative up, positive down
    bool pasted = false;                   // the last key came from a paste

    // Polls the mouse; true on a click.
    bool pollMouse();
    // The key waiting, or 0 when none.
    KeyCode pollKey();
};

// Work pending for the scope (a search between its batches, a paste being typed): the
// loop's polls do not sleep, and a key still reaches them at once.
class PendingWork {
  public:
    PendingWork() { beginPendingWork(); }
    ~PendingWork() { endPendingWork(); }
    PendingWork(const PendingWork&) = delete;
    PendingWork& operator=(const PendingWork&) = delete;
};
