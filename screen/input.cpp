#include "screen/input.h"

#include "platform/backend.h"
#include "platform/console.h"

bool mouseActive = false;

namespace {
KeyOrigin gLastOrigin = KeyOrigin::typed;  // of the key readKey gave last
}

KeyCode readKey() {
    int k = getRawKey();
    gLastOrigin = consoleBackend().lastKeyOrigin();
    // A zero announces a special key whose scan code follows: 0 then 75 gives 1075, key::left.
    if (k == 0) return static_cast<KeyCode>(1000 + getRawKey());
    return static_cast<KeyCode>(k);
}

// Drops the keys typed before the screen it guards is shown. They are taken before that
// screen is presented, so a key pressed once the screen can be seen always counts.
void flushKeys() {
    ConsoleBackend& backend = consoleBackend();
    for (;;) {
        checkBreak();
        if (!backend.keyWaiting() || backend.pastedKeyWaiting()) return;
        while (backend.readRawKey() < 0) checkBreak();
    }
}

bool lastKeyPasted() {
    return gLastOrigin != KeyOrigin::typed;
}
bool lastKeyBeginsPaste() {
    return gLastOrigin == KeyOrigin::pasteStart;
}

void mouseShow() {
    mouseActive = mouseDriverShow() == 0;
}

void mouseHide() {
    if (!mouseActive) return;
    mouseDriverHide();
    mouseActive = false;
}

void mousePoll(int& column, int& row, int& buttons) {
    if (!mouseActive) {
        column = row = buttons = 0;
        return;
    }
    int x, y;
    mouseDriverRead(x, y, buttons);
    // Cells are eight pixels wide and high, so x 264 is column 34; mouseMoveTo does the reverse.
    column = x / 8 + 1;
    row = y / 8 + 1;
}

int mouseWheel() {
    return mouseActive ? mouseDriverWheel() : 0;
}

void mouseMoveTo(int column, int row) {
    if (mouseActive) mouseDriverMove((column - 1) * 8, (row - 1) * 8);
}
