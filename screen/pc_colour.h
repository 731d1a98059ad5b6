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
