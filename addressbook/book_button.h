// The push buttons of the address-book screens: the shared push button in the book's
// colours (7 on 4 on a blue surface), with the command it gives and the cell where the
// cursor stands while it has the focus. One table per screen draws them and finds the
// button under a click.
#pragma once

#include <span>
#include <string_view>

#include "screen/input.h"
#include "screen/push_button.h"

// The colours of every address-book screen, by what they paint.
namespace bookColour {
inline constexpr int text = colourNumber(PcColour::lightGrey);  // labels, frames, edit cells
inline constexpr int value = colourNumber(PcColour::white);     // a shown entry, the counter
inline constexpr int surface = colourNumber(PcColour::blue);
inline constexpr int face = colourNumber(PcColour::red);  // buttons and their focus marks
}  // namespace bookColour

struct BookButton {
    PushButton face;
    KeyCode command;   // 0: none
    int cursorColumn;  // on the face's row
    bool clickable = true;
};

constexpr BookButton bookButton(std::string_view label, int column, int row, KeyCode command,
                                int cursorColumn, bool clickable = true) {
    return {{label, column, row, PcColour::lightGrey, PcColour::red, PcColour::blue,
             PcColour::lightGrey},
            command,
            cursorColumn,
            clickable};
}

// How long the pressed look holds after a key or after the mouse lets go.
inline constexpr int kBookPressMs = 100;

bool onFace(const BookButton& button, int column, int row);
// The button whose face holds the cell, or nullptr.
const BookButton* buttonAt(std::span<const BookButton> buttons, int column, int row);
void drawFaces(std::span<const BookButton> buttons);  // normal look, pointer hidden meanwhile
// Pressed look until the mouse lets go, 100 ms, normal look; true when released on the face.
bool pressWithMouse(const BookButton& button);
// Pressed look, 100 ms, normal look.
void pressWithKey(const BookButton& button);
// Blanks at both face ends of every button, the marks on the focused one, and the cursor
// on its cursor cell.
void drawFocusRing(std::span<const BookButton> buttons, int focused);
