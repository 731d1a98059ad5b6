/*
 * Turns a key, given as an ncurses code, a character typed with Alt or the parts of an escape
 * sequence, into a PC scan code, with -1 for no match. The three lookups are independent and keep
 * no state. The capability table is built from the first of them, so a key added to its name list
 * needs a scan code there too, unless it stands for a plain character as KEY_ENTER does.
 */
#include "platform/terminal/key_map.h"

#include <curses.h>

#include <array>
#include <string_view>

namespace terminal {
namespace {

struct KeyScan {
    int cursesKey;
    int scan;
};

// Keypad keys of the usual terminals; the A1..C3 block is the numeric keypad.
constexpr std::array<KeyScan, 26> kCursesKeys = {{
    {KEY_HOME, 71},  {KEY_UP, 72},   {KEY_PPAGE, 73},  {KEY_LEFT, 75},   {KEY_RIGHT, 77},
    {KEY_END, 79},   {KEY_DOWN, 80}, {KEY_NPAGE, 81},  {KEY_IC, 82},     {KEY_DC, 83},
    {KEY_BTAB, 15},  {KEY_A1, 71},   {KEY_A3, 73},     {KEY_C1, 79},     {KEY_C3, 81},
    {KEY_B2, 76},    {KEY_FIND, 71}, {KEY_SELECT, 79}, {KEY_BEG, 71},    {KEY_LL, 79},
    {KEY_SHOME, 71}, {KEY_SEND, 79}, {KEY_SLEFT, 75},  {KEY_SRIGHT, 77}, {KEY_SDC, 83},
    {KEY_SIC, 82},
}};

// Rows of the PC keyboard with the scan code of their first key.
constexpr std::string_view kRowQ = "qwertyuiop[]";  // 16..27
// Position is meaning: the index is added to the row's first code, so a character inserted or left
// out shifts all those after it.
constexpr std::string_view kRowA = "asdfghjkl;'`";  // 30..41
constexpr std::string_view kRowZ = "zxcvbnm,./";    // 44..53

}  // namespace

int scanCodeOfCursesKey(int cursesKey) {
    // KEY_F codes are consecutive, so F5 gives 59 + 4 = 63; F11 and F12 lie outside that run.
    if (cursesKey >= KEY_F(1) && cursesKey <= KEY_F(10)) return 59 + (cursesKey - KEY_F(1));
    if (cursesKey == KEY_F(11)) return 133;
    if (cursesKey == KEY_F(12)) return 134;
    for (const KeyScan& k : kCursesKeys)
        if (k.cursesKey == cursesKey) return k.scan;
    return -1;
}

int altScanCode(int character) {
    // Folds capitals so the rows need lower case only: 'S' becomes 's', index 1 in its row, scan
    // code 31.
    if (character >= 'A' && character <= 'Z') character += 'a' - 'A';
    if (character >= '1' && character <= '9') return 120 + (character - '1');
    if (character == '0') return 129;
    if (character == '-') return 130;
    if (character == '=') return 131;
    if (character == '\\') return 43;
    // Rejects bytes beyond ASCII before the cast to char, where they could turn negative.
    if (character <= 0 || character > 0x7E) return -1;
    auto c = static_cast<char>(character);
    if (auto p = kRowQ.find(c); p != std::string_view::npos) return 16 + static_cast<int>(p);
    if (auto p = kRowA.find(c); p != std::string_view::npos) return 30 + static_cast<int>(p);
    if (auto p = kRowZ.find(c); p != std::string_view::npos) return 44 + static_cast<int>(p);
    return -1;
}

int scanCodeOfSequence(char introducer, std::string_view parameters, char final) {
    // Cursor keys and F1-F4 in their letter forms.
    constexpr std::string_view kLetters = "ABCDHFPQRS";
    // Paired with kLetters by index: 'D' is at 3 and gives 75. Both must keep the same order and
    // length.
    constexpr std::array<int, 10> kLetterScans = {72, 80, 77, 75, 71, 79, 59, 60, 61, 62};
    // A lone "1" before a letter counts as no parameter. "1;5" fails this test and the next one,
    // so an arrow with a modifier yields -1.
    if (introducer == 'O' || parameters.empty() || (parameters == "1" && final != '~')) {
        if (auto p = kLetters.find(final); p != std::string_view::npos) return kLetterScans[p];
        if (introducer == '[' && parameters.empty() && final == 'Z') return 15;
        return -1;
    }
    if (introducer != '[' || final != '~') return -1;
    int n = 0;
    for (char c : parameters) {
        // The bound is tested before multiplying, so n stays at 999 or less and a fourth digit
        // after a nonzero first is refused. A semicolon ends here too, which drops "3;5".
        if (c < '0' || c > '9' || n > 99) return -1;
        n = n * 10 + (c - '0');
    }
    // Terminals disagree on Home and End, hence two numbers for each.
    switch (n) {
        case 1:
        case 7:
            return 71;
        case 4:
        case 8:
            return 79;
        case 2:
            return 82;
        case 3:
            return 83;
        case 5:
            return 73;
        case 6:
            return 81;
        default:
            break;
    }
    if (n >= 11 && n <= 15) return 59 + (n - 11);
    // The numbering skips 16, so F6 to F10 start anew: 17 gives 64 and 21 gives 68.
    if (n >= 17 && n <= 21) return 64 + (n - 17);
    return -1;
}

std::span<const KeyCapability> keyCapabilities() {
    struct Named {
        const char* name;
        int cursesKey;
    };
    static constexpr std::array<Named, 39> kNamed = {{
        {"kf1", KEY_F(1)},    {"kf2", KEY_F(2)},    {"kf3", KEY_F(3)},   {"kf4", KEY_F(4)},
        {"kf5", KEY_F(5)},    {"kf6", KEY_F(6)},    {"kf7", KEY_F(7)},   {"kf8", KEY_F(8)},
        {"kf9", KEY_F(9)},    {"kf10", KEY_F(10)},  {"kf11", KEY_F(11)}, {"kf12", KEY_F(12)},
        {"khome", KEY_HOME},  {"kcuu1", KEY_UP},    {"kpp", KEY_PPAGE},  {"kcub1", KEY_LEFT},
        {"kcuf1", KEY_RIGHT}, {"kend", KEY_END},    {"kcud1", KEY_DOWN}, {"knp", KEY_NPAGE},
        {"kich1", KEY_IC},    {"kdch1", KEY_DC},    {"kcbt", KEY_BTAB},  {"ka1", KEY_A1},
        {"ka3", KEY_A3},      {"kb2", KEY_B2},      {"kc1", KEY_C1},     {"kc3", KEY_C3},
        {"kfnd", KEY_FIND},   {"kslt", KEY_SELECT}, {"kbeg", KEY_BEG},   {"kll", KEY_LL},
        {"kHOM", KEY_SHOME},  {"kEND", KEY_SEND},   {"kLFT", KEY_SLEFT}, {"kRIT", KEY_SRIGHT},
        {"kDC", KEY_SDC},     {"kIC", KEY_SIC},     {"kent", KEY_ENTER},
    }};
    // Built on the first call and static, so the returned span stays valid afterwards.
    static const auto kTable = [] {
        std::array<KeyCapability, kNamed.size()> table{};
        for (size_t i = 0; i < kNamed.size(); ++i) {
            int scan = scanCodeOfCursesKey(kNamed[i].cursesKey);
            // KEY_ENTER has no scan code in the lookup and is stored as the character 13; "khome"
            // becomes 1071.
            table[i] = {kNamed[i].name, kNamed[i].cursesKey == KEY_ENTER ? 13 : 1000 + scan};
        }
        return table;
    }();
    return kTable;
}

}  // namespace terminal
