// The sixteen text colours of the PC screen, in the console's own numbering; a
// background takes only the first eight.
#pragma once

#include <cstdint>

enum class PcColour : uint8_t {
    black,
    blue,
    green,
    cyan,
    red,
    magenta,
    brown,
    lightGrey,
    darkGrey,
    lightBlue,
    lightGreen,
    lightCyan,
    lightRed,
    lightMagenta,
    yellow,
    white,
};

constexpr int colourNumber(PcColour c) {
    return static_cast<int>(c);
}

// The cell attribute of a pair: foreground + 16 x background, never blinking.
constexpr uint8_t attributeOf(PcColour foreground, PcColour background) {
    return static_cast<uint8_t>(colourNumber(foreground) + 16 * (colourNumber(background) % 8));
}
