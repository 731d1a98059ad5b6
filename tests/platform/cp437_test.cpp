#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

TEST(Cp437, EveryByteButZeroRoundTripsThroughUtf8) {
    for (int b = 1; b < 256; ++b) {
        std::string one(1, static_cast<char>(b));
        EXPECT_EQ(cp437::fromUtf8(cp437::toUtf8(one)), one) << "byte " << b;
    }
}

TEST(Cp437, GlyphsAreDistinct) {
    std::set<char32_t> seen;
    for (int b = 1; b < 256; ++b) EXPECT_TRUE(seen.insert(cp437::kToUnicode[b]).second) << b;
}

TEST(Cp437, KnownGlyphs) {
    struct Case {
        int byte;
        char32_t glyph;
    };
    for (Case c : {Case{0x00, U' '},
                   {0x07, U'•'},
                   {0x10, U'►'},
                   {0x11, U'◄'},
                   {0x18, U'↑'},
                   {0x19, U'↓'},
                   {0x7F, U'⌂'},
                   {0x85, U'à'},
                   {0x8A, U'è'},
                   {0x97, U'ù'},
                   {0xB0, U'░'},
                   {0xBA, U'║'},
                   {0xC9, U'╔'},
                   {0xCD, U'═'},
                   {0xDB, U'█'},
                   {0xDC, U'▄'},
                   {0xDF, U'▀'},
                   {0xFE, U'■'},
                   {0xFF, U'\u00A0'}})
        EXPECT_EQ(cp437::kToUnicode[c.byte], c.glyph) << c.byte;
}

TEST(Cp437, TerminalTextKeepsLineControls) {
    EXPECT_EQ(cp437::toUtf8("a\r\n\t\x07z"), "a\r\n\t\x07z");
    EXPECT_EQ(cp437::toUtf8("citt\x85"), "città");
    EXPECT_EQ(cp437::toUtf8(std::string_view("\x10\x00", 2)), "► ");
}

TEST(Cp437, UnknownAndMalformedInputBecomesTheStandIn) {
    EXPECT_EQ(cp437::fromUtf8("€"), "?");
    EXPECT_EQ(cp437::fromUtf8("a€b", '_'), "a_b");
    EXPECT_EQ(cp437::fromUtf8("\xC3"), "?");       // cut sequence
    EXPECT_EQ(cp437::fromUtf8("\xC3(x"), "?(x");   // bad continuation
    EXPECT_EQ(cp437::fromUtf8("\x80z"), "?z");     // stray continuation
    EXPECT_EQ(cp437::fromUtf8("♥☺"), "\x03\x01");  // control-range glyphs
}

TEST(Cp437, LiteralIsConvertedAtCompileTime) {
    constexpr const char* s = "società"_cp;
    EXPECT_STREQ(s, "societ\x85");
    EXPECT_STREQ("più già c'è"_cp, "pi\x97 gi\x85 c'\x8A");
    EXPECT_STREQ("╔═╗║╚╝▄▀►◄"_cp, "\xC9\xCD\xBB\xBA\xC8\xBC\xDC\xDF\x10\x11");
    EXPECT_STREQ("plain"_cp, "plain");
    static_assert(cp437::fromUnicode(U'à') == 0x85);
    static_assert(cp437::fromUnicode(U'⌂') == 0x7F);
    static_assert(cp437::fromUnicode(U'€') == -1);
}

}  // namespace
