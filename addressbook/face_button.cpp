#include "addressbook/face_button.h"

#include "platform/console.h"
#include "screen/draw.h"

namespace {
int width(const FaceButton& b) {
    return static_cast<int>(b.caption.size());
}
}  // namespace

bool onFace(const FaceButton& button, int column, int row) {
    return button.clickable && row == button.row && column >= button.column &&
           column < button.column + width(button);
}

void drawFace(const FaceButton& button) {
    mouseHide();
    drawButton(button.caption, button.column, button.row, 7, 4, 1);
    mouseShow();
}

bool pressWithMouse(const FaceButton& button) {
    mouseHide();
    drawButtonPressed(button.caption, button.column, button.row, 7, 4, 1);
    mouseShow();
    int column = 0, row = 0, buttons = 0;
    do {
        mousePoll(column, row, buttons);
    } while (buttons == 1);
    delayMs(100);
    drawFace(button);
    return onFace(button, column, row);
}

void pressWithKey(const FaceButton& button) {
    mouseHide();
    drawButtonPressed(button.caption, button.column, button.row, 7, 4, 1);
    mouseShow();
    delayMs(100);
    drawFace(button);
}

void drawFocusMarks(const FaceButton* buttons, int count, int focused) {
    mouseHide();
    const FaceButton& f = buttons[focused];
    gotoXY(f.cursorColumn, f.row);
    for (int i = 0; i < count; ++i) {
        putStringAt(buttons[i].column, buttons[i].row, " ", 7, 4);
        putStringAt(buttons[i].column + width(buttons[i]) - 1, buttons[i].row, " ", 7, 4);
    }
    putStringAt(f.column, f.row, "\x10", 7, 4);
    putStringAt(f.column + width(f) - 1, f.row, "\x11", 7, 4);
    mouseShow();
}

bool ClickDetector::poll(int& column, int& row) {
    int buttons = 0;
    mousePoll(column, row, buttons);
    // Left alone after no button at all: a left press while the right one is held, or the
    // right one let go while the left stays down, is no click.
    bool click = buttons == 1 && previous == 0;
    previous = buttons;
    return click;
}
