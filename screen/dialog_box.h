// The red panel that the message box and the yes/no question share: its place, the
// rectangle it saves and gives back, its shadow, border and three text lines, and its
// buttons' look. Only screen/ uses it.
#pragma once

#include <string_view>

#include "platform/buffer.h"
#include "screen/push_button.h"

// A box's place on the screen: the saved rectangle, the panel rows, where the shadow and
// the three text lines go.
struct BoxLayout {
    int top, bottom;  // saved rectangle rows (columns 23-61)
    int panelTop, panelBottom;
    int shadowTop;           // first full shadow row; the last row is panelBottom + 1
    int line2Row, line3Row;  // the title sits on the top border
};

// What a box changes and gives back on closing.
struct OpenBox {
    Buffer saved;
    int top = 0, bottom = 0;
    int column = 1, row = 1;
    int textColor = 7, backColor = 0;
};

// Black on light grey on the red panel; the focus marks take the label's colours.
constexpr PushButton dialogButton(std::string_view label, int column, int row) {
    return PushButton{label,         column,         row, PcColour::black, PcColour::lightGrey,
                      PcColour::red, PcColour::black};
}

// Hides the pointer and saves the rectangle with the cursor and colours; false, with the
// pointer as it was and nothing shown, when the memory or the rectangle cannot be had.
bool openBox(OpenBox& box, const BoxLayout& layout);
// The shadow, the panel and the three lines (each cut to 32 characters).
void drawBox(const BoxLayout& layout, std::string_view title, std::string_view line2,
             std::string_view line3);
// Everything back as it was; the pointer shown.
void closeBox(OpenBox& box);
