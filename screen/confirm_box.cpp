/*
 * Asks a yes-or-no question in a modal box and returns the answer. openBox keeps what lies
 * underneath, a loop takes keys and mouse polls in turn until one sets the answer, and closeBox
 * puts the screen back. Enter takes the focused button; a click takes the one under it if
 * trackPress returns true.
 */
#include <array>

#include "platform/console.h"
#include "screen/click.h"
#include "screen/dialog_box.h"
#include "screen/dialogs.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"

namespace {

constexpr BoxLayout kConfirmBox{8, 18, 8, 17, 9, 11, 12};
constexpr std::array<PushButton, 2> kConfirmButtons = {dialogButton("   SI   ", 28, 15),
                                                       dialogButton("   NO   ", 46, 15)};

void drawFocus(bool onSi) {
    PointerHidden hidden;
    drawFocusMarks(kConfirmButtons, onSi ? 0 : 1);
    gotoXY(onSi ? 31 : 49, 15);
}

}  // namespace

Answer askConfirm(std::string_view title, std::string_view line2, std::string_view line3) {
    OpenBox box;
    if (!openBox(box, kConfirmBox)) return Answer::notShown;
    drawBox(kConfirmBox, title, line2, line3);
    for (const PushButton& b : kConfirmButtons) drawPushButton(b);
    mouseShow();
    mouseMoveTo(34, 14);
    bool onSi = true;
    drawFocus(onSi);
    Answer result = Answer::notShown;  // until the user answers
    ClickDetector mouse;
    while (result == Answer::notShown) {
        if (keyPressed()) {
            KeyCode k = readKey();
            if (k == key::left || k == key::right || k == key::tab) {
                // Left gives SI, Tab switches, and right fails both tests, so it gives NO.
                onSi = k == key::left || (k == key::tab && !onSi);
                drawFocus(onSi);
            } else if (k == key::enter) {
                result = onSi ? Answer::yes : Answer::no;
                // Skips the mouse poll, so that a click cannot replace the answer Enter gave.
                continue;
            }
        }
        int column, row;
        if (!mouse.poll(column, row)) continue;
        for (int i = 0; i < 2; ++i) {
            const PushButton& b = kConfirmButtons[static_cast<std::size_t>(i)];
            if (!b.contains(column, row)) continue;
            if (trackPress(b, kButtonPressedMs))
                result = i == 0 ? Answer::yes : Answer::no;
            else
                drawFocus(onSi);
            // The click left previous at 1; with 0 the next poll that gives the left button alone
            // counts as a new click.
            mouse.previous = 0;
        }
    }
    closeBox(box);
    return result;
}
