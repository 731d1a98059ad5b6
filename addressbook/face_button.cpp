/*
 * Gives the book's buttons their look and behaviour by turning each FaceButton into a PushButton
 * in fixed colours and passing it to the general push-button routines, with the pointer hidden
 * while faces and marks are drawn.
 */
#include "addressbook/face_button.h"

#include <vector>

#include "platform/console.h"
#include "screen/push_button.h"

namespace {

constexpr int kAfterPressMs = 100;

// The book's buttons: caption light grey on red on the blue screen, marks in the
// caption's colours.
PushButton look(const FaceButton& b) {
    return PushButton{b.caption,      b.column,           b.row, PcColour::lightGrey, PcColour::red,
                      PcColour::blue, PcColour::lightGrey};
}

}  // namespace

bool onFace(const FaceButton& button, int column, int row) {
    return button.clickable && look(button).contains(column, row);
}

void drawFace(const FaceButton& button) {
    mouseHide();
    drawPushButton(look(button));
    mouseShow();
}

bool pressWithMouse(const FaceButton& button) {
    // The press is tracked first, so a button that is not clickable still goes through it but
    // gives false.
    return trackPress(look(button), 0, kAfterPressMs) && button.clickable;
}

void pressWithKey(const FaceButton& button) {
    playPress(look(button), kAfterPressMs);
}

void drawFocusMarks(const FaceButton* buttons, int count, int focused) {
    mouseHide();
    // Read without a check, so focused must be from 0 to count - 1.
    const FaceButton& f = buttons[focused];
    gotoXY(f.cursorColumn, f.row);
    std::vector<PushButton> looks;
    for (int i = 0; i < count; ++i) looks.push_back(look(buttons[i]));
    drawFocusMarks(looks, focused);
    mouseShow();
}
