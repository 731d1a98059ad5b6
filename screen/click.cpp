#include "screen/click.h"

#include "screen/input.h"

bool ClickDetector::poll(int& column, int& row) {
    int buttons = 0;
    return poll(column, row, buttons);
}

bool ClickDetector::poll(int& column, int& row, int& buttons) {
    wasHeld = previous != 0;
    mousePoll(column, row, buttons);
    // Left alone: a left press while the right one is held, or the right one let go while
    // the left stays down, is no click.
    bool click = buttons == 1 && (previous == 0 || repeat);
    if (click) repeat = false;
    previous = buttons;
    return click;
}
