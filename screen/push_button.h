// The push button every screen shares: its two looks, its focus marks, and the plays of
// a press from the keyboard and from the mouse.
#pragma once

#include <span>
#include <string_view>

#include "screen/pc_colour.h"

// How long the pressed look holds in the dialogs and on the main screen.
inline constexpr int kButtonPressedMs = 200;

struct PushButton {
    std::string_view label;  // its spaces are part of it
    int column, row;
    PcColour labelForeground, labelBackground;
    PcColour surface;         // what the button stands on: its shadow's background
    PcColour markForeground;  // the focus marks, on the label's background

    // The hot spot: the label's cells.
    bool contains(int column, int row) const;
    int lastColumn() const { return column + static_cast<int>(label.size()) - 1; }
};

// The normal and the pressed look (the pointer is not touched).
void drawPushButton(const PushButton& button);
void drawPushButtonPressed(const PushButton& button);

// Blanks on the first and last label cells of the button, or the marks when it has the
// focus. The pointer is not touched.
void drawFocusMark(const PushButton& button, bool focused);
// The same for every button: the marks on the focused one (none when out of range).
void drawFocusMarks(std::span<const PushButton> buttons, int focused);

// A button chosen from the keyboard: the pressed look for holdMs, then the normal look.
void playPress(const PushButton& button, int holdMs);

// A mouse press on the button: the pressed look for holdMs, then the wait for the
// release, afterReleaseMs, the normal look. True when the button was released on its
// cells. The wait also ends when a key arrives or the pointer goes away, so a release
// the terminal lost never freezes the screen; that counts as no click.
bool trackPress(const PushButton& button, int holdMs, int afterReleaseMs = 0);
