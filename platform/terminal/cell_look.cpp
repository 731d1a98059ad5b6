/*
 * Turns a PC text attribute into what a terminal with sixteen, eight or no colours can show, and a
 * CP437 character into one ASCII character. Both are pure lookups without shared state.
 */
#include "platform/terminal/cell_look.h"

#include <array>
#include <string_view>

namespace terminal {
namespace {

// PC colour order (1 blue, 4 red) to the terminal's (1 red, 4 blue).
constexpr std::array<short, 8> kAnsi = {0, 4, 2, 6, 1, 5, 3, 7};

constexpr std::string_view kControlStandIns = " oov****#o#mfdd*><|!PS_|^v><L-^v";
constexpr std::string_view kHighStandIns =
    "CueaaaaceeeiiiAA"   // 80
    "EaAooouuyOUcLYPf"   // 90
    "aiounNao?--24!<>"   // A0
    ".:%|++++++|+++++"   // B0: the shades lighter than the full block (track and thumb)
    "++++-++++++++=++"   // C0
    "+++++++++++#_[]-"   // D0
    "aBGpSsutFTOd8fen"   // E0
    "=+><()/~o..vn2# ";  // F0
// The lookups index without a range check, so the tables must keep exactly these sizes.
static_assert(kControlStandIns.size() == 32);
static_assert(kHighStandIns.size() == 128);

}  // namespace

// Bright red 12 splits into 4 and the bright bit: 4 maps to 1, plus 8 gives 9.
short ansiOf(int pcColor) {
    return static_cast<short>(kAnsi[pcColor & 7] + ((pcColor & 8) ? 8 : 0));
}

CellLook lookOf(uint8_t attribute, ColorMode mode) {
    int fg = attribute & 15;
    int bg = (attribute >> 4) & 7;
    CellLook look;
    look.blink = (attribute & 0x80) != 0;
    switch (mode) {
        case ColorMode::sixteen:
            look.foreground = ansiOf(fg);
            look.background = ansiOf(bg);
            return look;
        case ColorMode::eight:
            look.bold = (fg & 8) != 0;
            // White or bright white on black keeps the look's default colours; bold alone tells
            // the two apart.
            if ((fg & 7) != 7 || bg != 0) {
                look.foreground = ansiOf(fg & 7);
                look.background = ansiOf(bg);
            }
            return look;
        case ColorMode::none:
            break;
    }
    // Without colours, a background other than black shows as reverse: 0x17 and 0x70 look alike.
    look.reverse = bg != 0;
    look.bold = (fg & 8) != 0;
    return look;
}

char asciiStandIn(uint8_t character) {
    if (character < 0x20) return kControlStandIns[character];
    if (character == 0x7F) return '^';
    if (character < 0x80) return static_cast<char>(character);
    return kHighStandIns[character - 0x80];
}

}  // namespace terminal
