/*
 * Shows a box with one button and blocks until a key or a mouse press on that button dismisses it;
 * when the box cannot be opened it returns at once.
 */
#include "platform/console.h"
#include "screen/dialog_box.h"
#include "screen/dialogs.h"
#include "screen/input.h"
#include "screen/input_poll.h"

namespace {

constexpr BoxLayout kMessageBox{9, 17, 9, 16, 11, 11, 12};
constexpr PushButton kOkButton = dialogButton("   OK   ", 37, 14);

}  // namespace

void showMessage(std::string_view title, std::string_view line2, std::string_view line3) {
    OpenBox box;
    if (!openBox(box, kMessageBox)) return;
    drawBox(kMessageBox, title, line2, line3);
    drawPushButton(kOkButton);
    // The label starts at column 37 with three blanks, so column 40 is the O of OK.
    gotoXY(40, 14);
    mouseShow();
    InputPoll input;
    for (;;) {
        if (KeyCode k = input.pollKey()) {
            if (k == key::enter || k == key::space || k == 'o') k = key::esc;
            if (k == key::esc) break;
        }
        if (input.pollMouse() && kOkButton.contains(input.column, input.row)) {
            // A release off the button gives false and the box stays open.
            if (trackPress(kOkButton, kButtonPressedMs)) break;
            input.mouse.previous = 0;
        }
    }
    closeBox(box);
}
