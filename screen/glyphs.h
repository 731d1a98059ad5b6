// The code page 437 signs the screens draw with, written as the glyphs they show.
#pragma once

#include "platform/cp437.h"

namespace glyph {

// Each sign must be a single char, since one byte fills one cell and strings are built by
// repeating it; hence the [0] on the converted literal.
inline constexpr char doubleTopLeft = "╔"_cp[0];
inline constexpr char doubleTopRight = "╗"_cp[0];
inline constexpr char doubleBottomLeft = "╚"_cp[0];
inline constexpr char doubleBottomRight = "╝"_cp[0];
inline constexpr char doubleHorizontal = "═"_cp[0];
inline constexpr char doubleVertical = "║"_cp[0];

inline constexpr char singleTopLeft = "┌"_cp[0];
inline constexpr char singleTopRight = "┐"_cp[0];
inline constexpr char singleBottomLeft = "└"_cp[0];
inline constexpr char singleBottomRight = "┘"_cp[0];
inline constexpr char singleHorizontal = "─"_cp[0];
inline constexpr char singleVertical = "│"_cp[0];
// Joints for lines that meet or cross; kSingleFrame holds only corners and straight lines.
inline constexpr char singleTeeDown = "┬"_cp[0];
inline constexpr char singleTeeUp = "┴"_cp[0];
inline constexpr char singleCross = "┼"_cp[0];

// The two halves make the shadow in drawButton, half a cell high beside and below the label.
inline constexpr char lowerHalf = "▄"_cp[0];
inline constexpr char upperHalf = "▀"_cp[0];
inline constexpr char fullBlock = "█"_cp[0];
inline constexpr char lightShade = "░"_cp[0];
inline constexpr char square = "■"_cp[0];
// Code page 437 keeps the arrows, pointers and bullet among the control codes, so they belong in
// cells, as drawFocusMarks writes them, not in printed text.
inline constexpr char arrowUp = "↑"_cp[0];
inline constexpr char arrowDown = "↓"_cp[0];
inline constexpr char pointerRight = "►"_cp[0];  // focus mark before a label
inline constexpr char pointerLeft = "◄"_cp[0];   // and after it
inline constexpr char bullet = "•"_cp[0];

}  // namespace glyph
