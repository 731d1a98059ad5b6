/*
 * Asks a yes/no question in a modal box and returns once Enter or a completed mouse press answers
 * it. Each pass of the loop takes a key, then polls the mouse; the focus lives in onSi alone,
 * which keys move and clicks leave as it was. If the box cannot open, nothing is drawn and the
 * caller gets notShown.
 */
#include <array>

#include "platform/console.h"
#include "screen/button_ring.h"
#include "screen/dialog_box.h"
#include "screen/dialogs.h"
#include "screen/input.h"
#include "screen/input_poll.h"
#include "screen/pointer_guard.h"

namespace {

constexpr BoxLayout kConfirmBox{8, 18, 8, 17, 9, 11, 12};
// The box answers by the button pressed; the cursor stands in the label's middle.
constexpr std::array<RingButton, 2> kConfirmButtons = {{
    {dialogButton("   SI   ", 28, 15), 0, 31},
    {dialogButton("   NO   ", 46, 15), 0, 49},
}};
constexpr ButtonRing kConfirmRing{kConfirmButtons, {0, kButtonPressedMs, 0}};

void drawFocus(bool onSi) {
    PointerHidden hidden;
    drawFocusRing(kConfirmRing, onSi ? 0 : 1);
}

}  // namespace

Answer askConfirm(std::string_view title, std::string_view line2, std::string_view line3) {
    OpenBox box;
    if (!openBox(box, kConfirmBox)) return Answer::notShown;
    drawBox(kConfirmBox, title, line2, line3);
    drawFaces(kConfirmRing);  // the box hides the pointer already
    mouseShow();
    // Needs the pointer shown first, since mouseMoveTo does nothing while mouseActive is false.
    mouseMoveTo(34, 14);
    bool onSi = true;
    drawFocus(onSi);
    Answer result = Answer::notShown;  // until the user answers
    InputPoll input;
    while (result == Answer::notShown) {
        if (KeyCode k = input.pollKey()) {
            if (k == key::left || k == key::right || k == key::tab) {
                // Left gives SI, right gives NO, and Tab swaps the two.
                onSi = k == key::left || (k == key::tab && !onSi);
                drawFocus(onSi);
            } else if (k == key::enter) {
                result = onSi ? Answer::yes : Answer::no;
                continue;
            }
        }
        if (!input.pollMouse()) continue;
        if (int b = buttonAt(kConfirmRing, input.column, input.row); b >= 0) {
            if (pressWithMouse(kConfirmRing, b))
                result = b == 0 ? Answer::yes : Answer::no;
            else
                drawFocus(onSi);
            // Forgets the press just tracked: with previous left at 1, a quick new press could
            // pass for the old one still held.
            input.mouse.previous = 0;
        }
    }
    closeBox(box);
    return result;
}
