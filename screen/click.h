// The click edge: a poll that gives the left button alone after a poll that gave no
// button. A control that repeats while held (a scroll arrow) asks for the next poll
// with the left button still down to count again.
#pragma once

struct ClickDetector {
    int previous = 0;      // the buttons of the last poll
    bool repeat = false;   // the next poll with the left button down counts, once
    bool wasHeld = false;  // a button was already down before the last poll (a drag)

    // Polls the mouse; true on a click.
    bool poll(int& column, int& row);
    bool poll(int& column, int& row, int& buttons);
};
