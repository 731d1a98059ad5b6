/*
 * Works on a ring the caller sets up and stores no focus, so the caller passes its index each
 * time.
 */
#include "screen/button_ring.h"

#include "platform/console.h"
#include "screen/pointer_guard.h"

int stepFocus(const ButtonRing& ring, int focus, int step) {
    const int n = ring.size();
    // The second modulo brings a negative remainder back into range: with 2 buttons, focus 0 and
    // step -1 give -1, then 1. The ring must not be empty.
    return ((focus + step) % n + n) % n;
}

int buttonAt(const ButtonRing& ring, int column, int row) {
    for (int i = 0; i < ring.size(); ++i)
        if (ring[i].clickable && ring[i].face.contains(column, row)) return i;
    return -1;
}

void drawFaces(const ButtonRing& ring) {
    PointerHidden hidden;
    for (const RingButton& b : ring.buttons) drawPushButton(b.face);
}

void drawFocusRing(const ButtonRing& ring, int focused) {
    const bool inRing = focused >= 0 && focused < ring.size();
    if (inRing) gotoXY(ring[focused].cursorColumn, ring[focused].face.row);
    // Every button is redrawn, so the former focus loses its marks without its index being known.
    for (int i = 0; i < ring.size(); ++i) drawFocusMark(ring[i].face, i == focused);
}

void pressWithKey(const ButtonRing& ring, int index) {
    playPress(ring[index].face, ring.times.fromKeyMs);
}

bool pressWithMouse(const ButtonRing& ring, int index) {
    return trackPress(ring[index].face, ring.times.mouseHoldMs, ring.times.afterReleaseMs);
}
