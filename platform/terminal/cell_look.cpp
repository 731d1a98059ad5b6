/*
 * Turns a video-memory attribute into terminal colours and flags, and a character byte into
 * printable ASCII. It works from constant tables and keeps no state. lookOf takes its colour
 * numbers from ansiOf wherever the mode has colours; palette256Of instead searches for the index
 * nearest to the RGB value that pcRgb gives.
 */
#include "platform/terminal/cell_look.h"

#include <array>
#include <cstddef>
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
// A character indexes these tables unchecked, so the sizes must cover 0x00-0x1F and 0x80-0xFF
// exactly.
static_assert(kControlStandIns.size() == 32);
static_assert(kHighStandIns.size() == 128);

}  // namespace

short ansiOf(int pcColor) {
    // Bit 3, the brightness, is carried over: 12 gives kAnsi[4] + 8 = 9.
    return static_cast<short>(kAnsi[pcColor & 7] + ((pcColor & 8) ? 8 : 0));
}

int pcOfAnsi(int ansiColor) {
    // The mapping swaps red and blue, cyan and brown: it is its own inverse.
    return ansiOf(ansiColor);
}

uint32_t pcRgb(int pcColor) {
    constexpr std::array<uint32_t, 16> kPc = {
        0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
        0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};
    return kPc[static_cast<size_t>(pcColor & 15)];
}

int palette256Of(int pcColor) {
    auto component = [](uint32_t rgb, int shift) {
        return static_cast<int>((rgb >> shift) & 0xFF);
    };
    auto rgbOf = [](int index) -> uint32_t {
        if (index >= 232) {
            uint32_t grey = static_cast<uint32_t>(8 + 10 * (index - 232));
            return grey << 16 | grey << 8 | grey;
        }
        constexpr std::array<uint32_t, 6> kLevels = {0, 95, 135, 175, 215, 255};
        int i = index - 16;
        return kLevels[static_cast<size_t>(i / 36)] << 16 |
               kLevels[static_cast<size_t>(i / 6 % 6)] << 8 | kLevels[static_cast<size_t>(i % 6)];
    };
    const uint32_t want = pcRgb(pcColor);
    int best = 16;
    long bestDistance = -1;
    for (int index = 16; index < 256; ++index) {
        long d = 0;
        for (int shift : {16, 8, 0}) {
            long delta = component(rgbOf(index), shift) - component(want, shift);
            d += delta * delta;
        }
        // Squared distance over the three channels; on a tie the lower index stays. Brown,
        // 0xAA5500, ends at 130 (175, 95, 0) with distance 125, and 0xAAAAAA at 248 on the grey
        // ramp (168) with distance 12.
        if (bestDistance < 0 || d < bestDistance) {
            best = index;
            bestDistance = d;
        }
    }
    return best;
}

CellLook lookOf(uint8_t attribute, ColorMode mode) {
    int fg = attribute & 15;
    // Three bits only, since bit 7 is blink: 0x9E is blinking 14 on 1, and with 16 colours becomes
    // 11 on 4.
    int bg = (attribute >> 4) & 7;
    CellLook look;
    look.blink = (attribute & 0x80) != 0;
    switch (mode) {
        case ColorMode::sixteen:
        case ColorMode::palette:
        case ColorMode::direct:
            look.foreground = ansiOf(fg);
            look.background = ansiOf(bg);
            return look;
        case ColorMode::eight:
            look.bold = (fg & 8) != 0;
            // Bold already carries the brightness, so the number stays within 0-7.
            look.foreground = ansiOf(fg & 7);
            look.background = ansiOf(bg);
            return look;
        case ColorMode::none:
            break;
    }
    // Both colours stay at -1 here: 0x70 gives reverse, 0x07 neither flag.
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
