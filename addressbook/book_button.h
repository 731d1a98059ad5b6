// The push buttons of the address-book screens: ring buttons in the book's colours (7 on
// 4 on a blue surface) and with the book's press times. One ring per screen draws them
// and finds the button under a click.
#pragma once

#include <string_view>

#include "platform/console.h"
#include "screen/button_ring.h"
#include "screen/input.h"

// The colours of every address-book screen, by what they paint.
namespace bookColour {
inline constexpr int text = colourNumber(PcColour::lightGrey);  // labels, frames, edit cells
inline constexpr int value = colourNumber(PcColour::white);     // a shown entry, the counter
inline constexpr int surface = colourNumber(PcColour::blue);
inline constexpr int face = colourNumber(PcColour::red);  // buttons and their focus marks
}  // namespace bookColour

// The whole screen blank in the book's colours, which stay the current ones.
inline void clearToBookColours() {
    setTextColor(bookColour::text);
    setTextBackground(bookColour::surface);
    clearScreen();
}

constexpr RingButton bookButton(std::string_view label, int column, int row, KeyCode command,
                                int cursorColumn, bool clickable = true) {
    return {{label, column, row, PcColour::lightGrey, PcColour::red, PcColour::blue,
             PcColour::lightGrey},
            command,
            cursorColumn,
            clickable};
}

// How long the pressed look holds after a key or after the mouse lets go.
inline constexpr int kBookPressMs = 100;
inline constexpr PressTimes kBookPress{kBookPressMs, 0, kBookPressMs};
