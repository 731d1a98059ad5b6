// How terminal keys become PC scan codes, without a terminal.
#include "platform/terminal/key_map.h"

#include <curses.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// The function keys fall into two ranges: F1 and F10 sit nine apart at 59 and 68, while F11 jumps
// to 133. Keypad and shifted keys share the number of the plain key, such as 71 for both KEY_HOME
// and KEY_A1. A code with no mapping gives -1, and so does the plain character 'a'.
TEST(KeyMap, CursesKeys) {
    struct Case {
        int cursesKey;
        int scan;
    };
    // clang-format off
    for (Case c : {Case{KEY_F(1), 59}, {KEY_F(10), 68}, {KEY_F(11), 133}, {KEY_F(12), 134},
                   {KEY_HOME, 71},     {KEY_END, 79},   {KEY_PPAGE, 73},  {KEY_NPAGE, 81},
                   {KEY_UP, 72},       {KEY_DOWN, 80},  {KEY_LEFT, 75},   {KEY_RIGHT, 77},
                   {KEY_IC, 82},       {KEY_DC, 83},    {KEY_BTAB, 15},
                   {KEY_A1, 71},       {KEY_C3, 81},    {KEY_B2, 76},     {KEY_SDC, 83},
                   {KEY_F(13), -1},    {KEY_MOUSE, -1}, {'a', -1}})
        EXPECT_EQ(terminal::scanCodeOfCursesKey(c.cursesKey), c.scan) << c.cursesKey;
    // clang-format on
}

// Letters are numbered by their place on the keyboard, not by the alphabet: 'q' is 16 and 'p',
// nine keys on, is 25. Case makes no difference, so 'm' and 'M' both give 50.
TEST(KeyMap, AltKeys) {
    struct Case {
        int character;
        int scan;
    };
    // clang-format off
    for (Case c : {Case{'q', 16}, {'p', 25}, {'[', 26}, {']', 27}, {'a', 30}, {'l', 38},
                   {'`', 41},     {'z', 44}, {'m', 50}, {'/', 53}, {'M', 50}, {'Q', 16},
                   {'1', 120},    {'9', 128}, {'0', 129}, {'-', 130}, {'=', 131}, {'\\', 43},
                   {'!', -1},     {' ', -1}, {'\r', -1}, {0, -1}, {0x7F, -1}, {0xE0, -1}})
        EXPECT_EQ(terminal::altScanCode(c.character), c.scan) << c.character;
    // clang-format on
}

// Numbers before '~' have gaps: 15 gives 63, 16 gives -1 and 17 gives 64, so one fixed offset
// cannot serve the whole range. Parameters with a semicolon are refused even where the plain key
// is known.
TEST(KeyMap, GenericSequences) {
    struct Case {
        char introducer;
        const char* parameters;
        char final;
        int scan;
    };
    // clang-format off
    for (Case c : {Case{'[', "", 'A', 72}, {'[', "", 'B', 80}, {'[', "", 'C', 77},
                   {'[', "", 'D', 75},     {'[', "", 'H', 71}, {'[', "", 'F', 79},
                   {'[', "1", 'H', 71},    {'O', "", 'H', 71}, {'O', "", 'P', 59},
                   {'O', "", 'S', 62},     {'[', "", 'Z', 15}, {'O', "", 'Z', -1},
                   {'[', "1", '~', 71},    {'[', "7", '~', 71}, {'[', "4", '~', 79},
                   {'[', "8", '~', 79},    {'[', "2", '~', 82}, {'[', "3", '~', 83},
                   {'[', "5", '~', 73},    {'[', "6", '~', 81}, {'[', "11", '~', 59},
                   {'[', "15", '~', 63},   {'[', "16", '~', -1}, {'[', "17", '~', 64},
                   {'[', "21", '~', 68},   {'[', "23", '~', -1}, {'[', "1;5", 'A', -1},
                   {'[', "3;2", '~', -1},  {'[', "999", '~', -1}, {'[', "", 'x', -1}})
        EXPECT_EQ(terminal::scanCodeOfSequence(c.introducer, c.parameters, c.final), c.scan)
            << c.introducer << c.parameters << c.final;
    // clang-format on
}

TEST(KeyMap, KeyCapabilitiesNameEachKeyOnceWithItsKeyCode) {
    std::set<std::string> names;
    for (const auto& k : terminal::keyCapabilities()) {
        // insert() reports false in second when the name is already in the set, which is how a
        // duplicate shows.
        EXPECT_TRUE(names.insert(k.name).second) << k.name;
        // Apart from Enter, a key code is 1000 plus a scan code from 1 to 255, so kf1 is 1000 +
        // 59.
        EXPECT_TRUE(k.keyCode == 13 || (k.keyCode > 1000 && k.keyCode < 1256)) << k.name;
    }
    // A name missing from the table gives -1, which fails the comparison below.
    auto codeOf = [](std::string_view name) {
        for (const auto& k : terminal::keyCapabilities())
            if (name == k.name) return k.keyCode;
        return -1;
    };
    EXPECT_EQ(codeOf("kf1"), 1059);
    EXPECT_EQ(codeOf("kf10"), 1068);
    EXPECT_EQ(codeOf("khome"), 1071);
    EXPECT_EQ(codeOf("kcbt"), 1015);
    EXPECT_EQ(codeOf("kdch1"), 1083);
    EXPECT_EQ(codeOf("kent"), 13);
}

}  // namespace
