#include "platform/cp437.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

namespace {

TEST(Cp437, EveryByteButZeroRoundTripsThroughUtf8) {
    // Zero is left out because it is shown as a blank, like byte 0x20, so the way back could not
    // tell the two apart.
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
    // The length is given because a plain literal would end at the zero byte, which has to come
    // out as a blank.
    EXPECT_EQ(cp437::toUtf8(std::string_view("\x10\x00", 2)), "► ");
}

TEST(Cp437, AsciiStandInsForATerminalThatIsNotUtf8) {
    // Accented letters fall back to their base letter, and the last five bytes give "Cuens".
    EXPECT_EQ(cp437::toAscii("citt\x85 gi\x85 pi\x97 c'\x8A \x80\x81\x82\xA4\xE1"),
              "citta gia piu c'e Cuens");
    EXPECT_EQ(cp437::toAscii("a\r\n\t\x07z"), "a\r\n\t\x07z");
    // Frames and shades all become "?" here, unlike in terminal::asciiStandIn, which draws 0xC9 as
    // "+".
    EXPECT_EQ(cp437::toAscii("\xC9\xCD\xBB\xB0\xDB\xE0\xFE\x9B"), "????????");
    EXPECT_EQ(cp437::toAscii("\x10\x1B[2J\x7F"), "??[2J?");  // glyphs, not controls
    for (int b = 0; b < 256; ++b) {
        std::string one = cp437::toAscii(std::string(1, static_cast<char>(b)));
        ASSERT_EQ(one.size(), 1u) << b;
        auto c = static_cast<unsigned char>(one[0]);
        bool lineControl = c == '\n' || c == '\r' || c == '\t' || c == 0x07;
        EXPECT_TRUE(lineControl || (c >= 0x20 && c < 0x7F)) << b;
    }
}

TEST(Cp437, TerminalTextFollowsTheEnvironmentsLocale) {
    const char* old = std::getenv("LC_ALL");
    std::string saved = old ? old : "";
    struct Case {
        const char* locale;
        bool utf8;
        std::string text;
    };
    for (const Case& c : {Case{"C.UTF-8", true, "città"},
                          {"xx_YY.utf8", true, "città"},  // named, not installed
                          {"C", false, "citta"},
                          {"POSIX", false, "citta"},
                          {"xx_YY.ISO-8859-1", false, "citta"}}) {
        SCOPED_TRACE(c.locale);
        // LC_ALL outranks LC_CTYPE and LANG, so setting it alone decides the outcome on whatever
        // machine the test runs.
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(cp437::environmentIsUtf8(), c.utf8);
        EXPECT_EQ(cp437::forTerminal("citt\x85"), c.text);
    }
    if (old)
        setenv("LC_ALL", saved.c_str(), 1);
    else
        unsetenv("LC_ALL");
}

TEST(Cp437, UnknownAndMalformedInputBecomesTheStandIn) {
    EXPECT_EQ(cp437::fromUtf8("€"), "?");
    EXPECT_EQ(cp437::fromUtf8("a€b", '_'), "a_b");
    EXPECT_EQ(cp437::fromUtf8("\xC3"), "?");       // cut sequence
    // Only the broken lead byte is replaced; the byte that broke the sequence is read afresh, so
    // "(" survives.
    EXPECT_EQ(cp437::fromUtf8("\xC3(x"), "?(x");   // bad continuation
    EXPECT_EQ(cp437::fromUtf8("\x80z"), "?z");     // stray continuation
    EXPECT_EQ(cp437::fromUtf8("♥☺"), "\x03\x01");  // control-range glyphs
}

TEST(Cp437, LiteralIsConvertedAtCompileTime) {
    // constexpr makes the build fail if the conversion cannot be done by the compiler.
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
