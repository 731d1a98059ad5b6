/*
 * Works on a screen's table of buttons: finds the one under a click, plays its press and draws
 * faces and focus. Drawing ignores the clickable flag, which matters only to the hit test.
 */
#include "addressbook/book_button.h"

#include <array>

#include "platform/console.h"
#include "screen/pointer_guard.h"

bool onFace(const BookButton& button, int column, int row) {
    return button.clickable && button.face.contains(column, row);
}

// The first match in table order wins, and the pointer is valid only as long as the caller's
// table.
const BookButton* buttonAt(std::span<const BookButton> buttons, int column, int row) {
    for (const auto& b : buttons)
        if (onFace(b, column, row)) return &b;
    return nullptr;
}

void drawFaces(std::span<const BookButton> buttons) {
    PointerHidden hidden;
    for (const auto& b : buttons) drawPushButton(b.face);
}

bool pressWithMouse(const BookButton& button) {
    return trackPress(button.face, 0, kBookPressMs);
}

void pressWithKey(const BookButton& button) {
    playPress(button.face, kBookPressMs);
}

void drawFocusRing(std::span<const BookButton> buttons, int focused) {
    // The shared marks take the faces alone; no screen has more than ten buttons.
    std::array<PushButton, 10> faces{};
    const std::size_t n = buttons.size() < faces.size() ? buttons.size() : faces.size();
    for (std::size_t i = 0; i < n; ++i) faces[i] = buttons[i].face;
    PointerHidden hidden;
    // The index goes into the full table unchecked, so focused must be from 0 to one less than its
    // size.
    const BookButton& f = buttons[static_cast<std::size_t>(focused)];
    gotoXY(f.cursorColumn, f.face.row);
    drawFocusMarks(std::span<const PushButton>(faces.data(), n), focused);
}
