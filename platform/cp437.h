// Code page 437 <-> Unicode. The system's texts, screens and files are CP437 bytes;
// sources keep them readable as UTF-8 literals converted at compile time ("società"_cp).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cp437 {

// Glyph of every byte, the control range included (0x00 shows as a blank).
inline constexpr std::array<char32_t, 256> kToUnicode = {
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,  //
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,  //
    0x20,   0x21,   0x22,   0x23,   0x24,   0x25,   0x26,   0x27,    // 20
    0x28,   0x29,   0x2A,   0x2B,   0x2C,   0x2D,   0x2E,   0x2F,    //
    0x30,   0x31,   0x32,   0x33,   0x34,   0x35,   0x36,   0x37,    // 30
    0x38,   0x39,   0x3A,   0x3B,   0x3C,   0x3D,   0x3E,   0x3F,    //
    0x40,   0x41,   0x42,   0x43,   0x44,   0x45,   0x46,   0x47,    // 40
    0x48,   0x49,   0x4A,   0x4B,   0x4C,   0x4D,   0x4E,   0x4F,    //
    0x50,   0x51,   0x52,   0x53,   0x54,   0x55,   0x56,   0x57,    // 50
    0x58,   0x59,   0x5A,   0x5B,   0x5C,   0x5D,   0x5E,   0x5F,    //
    0x60,   0x61,   0x62,   0x63,   0x64,   0x65,   0x66,   0x67,    // 60
    0x68,   0x69,   0x6A,   0x6B,   0x6C,   0x6D,   0x6E,   0x6F,    //
    0x70,   0x71,   0x72,   0x73,   0x74,   0x75,   0x76,   0x77,    // 70
    0x78,   0x79,   0x7A,   0x7B,   0x7C,   0x7D,   0x7E,   0x2302,  //
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,  //
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,  //
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,  //
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  //
};

// The CP437 byte of a code point, or -1. Control codes map to themselves.
constexpr int fromUnicode(char32_t u) {
    if (u < 0x80) return static_cast<int>(u);
    for (int i = 0x7F; i < 256; ++i)  // 0x7F is the house glyph, not DEL
        if (kToUnicode[i] == u) return i;
    for (int i = 1; i < 0x20; ++i)
        if (kToUnicode[i] == u) return i;
    return -1;
}

// Decodes one UTF-8 sequence at s[i]; advances i. Malformed input yields U+FFFD.
constexpr char32_t decodeUtf8(std::string_view s, std::size_t& i) {
    auto b = static_cast<unsigned char>(s[i++]);
    if (b < 0x80) return b;
    int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : -1;
    if (extra < 0) return 0xFFFD;
    char32_t u = b & (0x3F >> extra);
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size()) return 0xFFFD;
        auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) != 0x80) return 0xFFFD;
        u = (u << 6) | (c & 0x3F);
        ++i;
    }
    return u;
}

std::string toUtf8(std::string_view cp437Bytes);
std::string fromUtf8(std::string_view utf8, char unknown = '?');
void appendUtf8(std::string& out, char32_t u);

// Nearest forms for what CP437 lacks (typed, pasted or imported text). The system's files
// stay CP437; a letter the code page lacks becomes its nearest form instead of vanishing.
// The CP437 bytes of one code point: its own byte, or its nearest form (À -> "A",
// € -> "EUR", a curly quote -> a straight one, a long dash -> "-"); empty when it has none.
// Works the same under any locale. Control codes map to themselves.
std::string nearestForm(char32_t u);

struct NearestText {
    std::string text;               // CP437
    std::vector<char32_t> missing;  // code points that had no form (left out of text),
                                    // malformed UTF-8 as U+FFFD
};
// A UTF-8 string in CP437, each code point as nearestForm gives it; a letter followed by
// combining accents counts as the accented letter.
NearestText fromUtf8Nearest(std::string_view utf8);

// Text for a terminal that is not UTF-8: printable ASCII and line controls as they are,
// accented letters without their accents, any other sign '?'.
std::string toAscii(std::string_view cp437Bytes);
// Whether the locale the environment names (LC_ALL, LC_CTYPE, LANG) is UTF-8, whatever
// the program itself set.
bool environmentIsUtf8();
// Text for a person at the terminal, in the environment's encoding.
std::string forTerminal(std::string_view cp437Bytes);

// Compile-time conversion of a UTF-8 literal to CP437 bytes, zero-terminated.
template <std::size_t N>
struct Literal {
    char utf8[N]{};
    consteval Literal(const char (&s)[N]) {
        for (std::size_t i = 0; i < N; ++i) utf8[i] = s[i];
    }
};

template <Literal L>
struct Converted {
    static constexpr auto make() {  // constexpr: clang 14 rejects consteval here
        std::array<char, sizeof(L.utf8)> out{};
        std::string_view in(L.utf8, sizeof(L.utf8) - 1);
        std::size_t i = 0, o = 0;
        while (i < in.size()) {
            int c = fromUnicode(decodeUtf8(in, i));
            if (c < 0) throw "character not in code page 437";
            out[o++] = static_cast<char>(c);
        }
        return out;
    }
    static constexpr auto value = make();
};

}  // namespace cp437

// "società"_cp: the CP437 bytes of the literal as a zero-terminated const char*.
template <cp437::Literal L>
consteval const char* operator""_cp() {
    return cp437::Converted<L>::value.data();
}
