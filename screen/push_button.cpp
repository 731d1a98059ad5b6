/*
 * Draws push buttons in their normal, pressed and focused looks and plays a press from the
 * keyboard or the mouse. The plain drawing functions leave the pointer alone, so playPress and
 * trackPress put each drawing in a PointerHidden scope. playPress runs for a set time, while
 * trackPress waits for the release and reports whether it fell on the button.
 */
#include "screen/push_button.h"

#include <string>

#include "platform/console.h"
#include "screen/draw.h"
#include "screen/glyphs.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"

bool PushButton::contains(int c, int r) const {
    return r == row && c >= column && c <= lastColumn();
}

void drawPushButton(const PushButton& b) {
    drawButton(b.label, b.column, b.row, colourNumber(b.labelForeground),
               colourNumber(b.labelBackground), colourNumber(b.surface));
}

void drawPushButtonPressed(const PushButton& b) {
    drawButtonPressed(b.label, b.column, b.row, colourNumber(b.labelForeground),
                      colourNumber(b.labelBackground), colourNumber(b.surface));
}

void drawFocusMark(const PushButton& b, bool focused) {
    // The marks overwrite the first and last label cells, so a label needs a blank at each end.
    putStringAt(b.column, b.row, focused ? std::string(1, glyph::pointerRight) : " ",
                b.markForeground, b.labelBackground);
    putStringAt(b.lastColumn(), b.row, focused ? std::string(1, glyph::pointerLeft) : " ",
                b.markForeground, b.labelBackground);
}

void drawFocusMarks(std::span<const PushButton> buttons, int focused) {
    for (int i = 0; i < static_cast<int>(buttons.size()); ++i)
        drawFocusMark(buttons[static_cast<std::size_t>(i)], i == focused);
}

void playPress(const PushButton& button, int holdMs) {
    {
        PointerHidden hidden;
        drawPushButtonPressed(button);
    }
    // The guard's scope has closed by now, so a pointer that was shown is back during the hold.
    delayMs(holdMs);
    PointerHidden hidden;
    drawPushButton(button);
}

bool trackPress(const PushButton& button, int holdMs, int afterReleaseMs) {
    {
        PointerHidden hidden;
        drawPushButtonPressed(button);
    }
    if (holdMs > 0) delayMs(holdMs);
    int column = 0, row = 0, buttons = 0;
    for (;;) {
        mousePoll(column, row, buttons);
        if (buttons == 0 || !mouseActive || keyPressed()) break;
    }
    if (afterReleaseMs > 0) delayMs(afterReleaseMs);
    PointerHidden hidden;
    drawPushButton(button);
    // A wait ended by a key with the button still down leaves buttons nonzero, which gives false.
    return buttons == 0 && button.contains(column, row);
}
