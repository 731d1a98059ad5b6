/*
 * Polls mouse and keyboard for a screen's loop, leaving the details of each poll in the members.
 */
#include "screen/input_poll.h"

#include "platform/console.h"

bool InputPoll::pollMouse() {
    bool click = mouse.poll(column, row, buttons);
    wheel = mouseWheel();
    return click;
}

KeyCode InputPoll::pollKey() {
    pasted = false;
    if (!keyPressed()) return 0;
    KeyCode k = readKey();
    pasted = lastKeyPasted();
    return k;
}
