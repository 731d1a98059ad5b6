// The terminal input decoder without a terminal: byte strings in, raw keys and mouse
// states out. Keys read as KeyCodes (an extended key as 1000 + scan), "p" before a pasted
// key and "P" before the first key of a paste; "!" a break; the mouse queue in brackets.
#include "platform/terminal/input_decoder.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using terminal::InputState;
using terminal::RawKey;

// An extended key takes two queue entries, a 0 byte and then its scan code, so one printed number
// can stand for two entries: bytes 0, 59 read as "1059". The paste prefix comes from the origin of
// the first entry of the pair.
std::string keysOf(const std::deque<RawKey>& keys) {
    std::string out;
    for (size_t i = 0; i < keys.size(); ++i) {
        if (!out.empty()) out += ' ';
        if (keys[i].origin == KeyOrigin::pasted) out += 'p';
        if (keys[i].origin == KeyOrigin::pasteStart) out += 'P';
        int code = keys[i].byte;
        // The ++i consumes the scan entry so that it isn't printed again as a key of its own. The
        // bound check comes first: a 0 at the very end of the queue has no scan after it and
        // prints as plain "0".
        if (code == 0 && i + 1 < keys.size()) code = 1000 + keys[++i].byte;
        out += std::to_string(code);
    }
    return out;
}

// Keys, break and mouse states are printed as three separate groups, so the text doesn't tell how
// they were interleaved in the input. "x\x03y" gives "120 121 !" although Ctrl+C came between the
// two letters.
std::string render(const InputState& s) {
    std::string out = keysOf(s.keys);
    if (s.breakPending) out += out.empty() ? "!" : " !";
    // The mouse queue must hold at least one state here, since front() is read even when no mouse
    // input came. A single state with no buttons and column 0 is the starting one and is left out,
    // so cases about keys need no brackets. A lone state that has moved is printed, as in
    // "[7,7,0]".
    if (s.mouse.size() > 1 || s.mouse.front().buttons || s.mouse.front().column) {
        out += out.empty() ? "[" : " [";
        for (size_t i = 0; i < s.mouse.size(); ++i) {
            const MouseReport& m = s.mouse[i];
            if (i) out += ' ';
            out += std::to_string(m.column) + ',' + std::to_string(m.row) + ',' +
                   std::to_string(m.buttons);
        }
        out += ']';
    }
    return out;
}

// The sequences an xterm-like description names (the keypad in application mode).
terminal::DecoderSetup xtermSetup() {
    terminal::DecoderSetup setup;
    // Values follow the notation of the expectations: 1000 + scan for extended keys, a plain code
    // otherwise (13 for keypad Enter). The cases called generic use sequences absent from this
    // table, such as "\033[A" or "\033OQ", and must decode without it. A modified key that isn't
    // listed, such as "\033[1;5P", yields nothing, while the listed "\033[1;2H" is Home.
    setup.sequences = {{"\033OP", 1059},   {"\033OA", 1072},    {"\033OH", 1071},  {"\033OF", 1079},
                       {"\033[15~", 1063}, {"\033[1;2H", 1071}, {"\033[[A", 1059}, {"\033OM", 13}};
    return setup;
}

// Feeds the bytes at once, then lets every deadline pass.
std::string decoded(std::string_view bytes, bool tooSmall = false) {
    // A fresh state for each call, so that no held bytes, pressed button or open paste carries
    // over from one case to the next.
    InputState s;
    s.setup = xtermSetup();
    s.tooSmall = tooSmall;
    terminal::feedInput(s, bytes, 1000);
    // Input that may still be the start of something longer, such as a lone Esc, "\033[" or
    // "\033O", is held back by feedInput. Moving the clock to the deadline itself is enough to
    // settle it: Esc becomes 27 and "\033[" becomes Alt+[, 1026.
    terminal::expireInput(s, 1000 + s.setup.escDelayMs);
    return render(s);
}

// A sequence longer than any: its first 64 parameter bytes are swallowed.
const std::string kOverlong = "\033[" + std::string(70, '1') + "~x";

// The bytes are a string_view because the input may contain a zero byte: "\0a" is given with its
// length of 2, where a plain C string would end at once. The view owns nothing, so it must point
// at literals or at objects of static lifetime such as kOverlong.
struct Case {
    const char* name;
    std::string_view bytes;
    const char* events;
};

// Shared by the Keys, NearestForms, Mouse and Paste tables below, which differ only in their
// input. All of them run with a screen that is large enough.
class Decoding : public ::testing::TestWithParam<Case> {};

// The generated tests are numbered, so the name printed on failure is what leads back to the row
// of the table.
TEST_P(Decoding, BytesBecomeKeysAndMouseStates) {
    EXPECT_EQ(decoded(GetParam().bytes), GetParam().events) << GetParam().name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Keys, Decoding, ::testing::Values(
    Case{"letter",                 "a",                  "97"},
    Case{"accented letter",        "\xC3\xA0",           "133"},
    Case{"euro sign: nearest form", "\xE2\x82\xAC",      "69 85 82"},
    Case{"capital A grave",        "\xC3\x80",           "65"},
    Case{"sign with no form",      "\xE2\x98\x83x",      "120"},
    Case{"broken UTF-8 dropped",   "\xC3x\x80y",         "120 121"},
    Case{"Enter and Tab",          "\r\t",               "13 9"},
    Case{"Backspace both ways",    "\x7F\x08",           "8 8"},
    Case{"Ctrl+Space is nothing",  std::string_view("\0a", 2), "97"},
    Case{"Ctrl+C is a break",      "x\x03y",             "120 121 !"},
    Case{"Ctrl+Q Ctrl+Z",          "\x11\x1A",           "17 26"},
    Case{"lone Esc",               "\033",               "27"},
    Case{"two Esc",                "\033\033",           "27 27"},
    Case{"Alt+m",                  "\033m",              "1050"},
    Case{"Alt+M",                  "\033M",              "1050"},
    Case{"Alt+1 Alt+0",            "\0331\0330",         "1120 1129"},
    Case{"Alt+[ alone",            "\033[",              "1026"},
    Case{"Alt+O alone",            "\033O",              "1024"},
    Case{"Esc before a letter",    "\033\xC3\xA8",       "27 138"},
    Case{"Esc before Ctrl+C",      "\033\x03",           "27 !"},
    Case{"Esc + control: nothing", "\033\rx",            "120"},
    Case{"Esc Esc + key",          "\033\033OA",         "27 1072"},
    Case{"named F1",               "\033OP",             "1059"},
    Case{"named F1, linux form",   "\033[[A",            "1059"},
    Case{"named F5",               "\033[15~",           "1063"},
    Case{"named Shift+Home",       "\033[1;2H",          "1071"},
    Case{"named keypad Enter",     "\033OM",             "13"},
    Case{"generic arrows",         "\033[A\033[B\033[C\033[D", "1072 1080 1077 1075"},
    Case{"generic Home End",       "\033[H\033[F\033[1~\033[4~\033[7~\033[8~",
                                   "1071 1079 1071 1079 1071 1079"},
    Case{"generic Ins Del PgUp PgDn", "\033[2~\033[3~\033[5~\033[6~", "1082 1083 1073 1081"},
    Case{"generic F1-F4 SS3",      "\033OQ\033OR\033OS", "1060 1061 1062"},
    Case{"generic F6-F10",         "\033[17~\033[21~",   "1064 1068"},
    Case{"Shift+Tab",              "\033[Z",             "1015"},
    Case{"modified key swallowed", "\033[99;5~x",        "120"},
    Case{"modified F1 swallowed",  "\033[1;5Py",         "121"},
    Case{"sequence cut by a letter", "\033[1\xC3\xA0",   "133"},
    Case{"overlong sequence swallowed", kOverlong,    "49 49 49 49 49 49 126 120"},
    Case{"unfinished sequence swallowed", "\033[12",     ""}
));

// What code page 437 lacks, typed, becomes its nearest form; what it has stays itself.
INSTANTIATE_TEST_SUITE_P(NearestForms, Decoding, ::testing::Values(
    Case{"A grave",                "\xC3\x80",           "65"},
    Case{"E grave",                "\xC3\x88",           "69"},
    Case{"E acute is in the page", "\xC3\x89",           "144"},
    Case{"I grave",                "\xC3\x8C",           "73"},
    Case{"O grave",                "\xC3\x92",           "79"},
    Case{"U grave",                "\xC3\x99",           "85"},
    Case{"small letters stay",     "\xC3\xA0\xC3\xA8\xC3\xA9\xC3\xAC\xC3\xB2\xC3\xB9",
                                   "133 138 130 141 149 151"},
    Case{"euro",                   "\xE2\x82\xAC",       "69 85 82"},
    Case{"curly double quotes",    "\xE2\x80\x9C" "a\xE2\x80\x9D", "34 97 34"},
    Case{"curly single quotes",    "\xE2\x80\x98" "a\xE2\x80\x99", "39 97 39"},
    Case{"en and em dash",         "\xE2\x80\x93\xE2\x80\x94", "45 45"},
    Case{"guillemets are in the page", "\xC2\xAB\xC2\xBB", "174 175"},
    Case{"pound and degree",       "\xC2\xA3\xC2\xB0",   "156 248"}
));

// The leading 0,0,0 is the starting state. A report with unchanged buttons replaces the latest
// state instead of adding one: a press at 11,6 dragged to 15,8 leaves only 15,8,1. A change of
// buttons adds a state, so a click keeps both its press and its release. Places past the edge are
// held at column 80 and row 25, but a press out there doesn't count. In X10 reports each value is
// sent plus 32: in " +&" the bytes 32, 43, 38 mean button 0, column 11, row 6.
INSTANTIATE_TEST_SUITE_P(Mouse, Decoding, ::testing::Values(
    Case{"SGR press",              "\033[<0;11;6M",      "[0,0,0 11,6,1]"},
    Case{"SGR press drag release", "\033[<0;11;6M\033[<32;15;8M\033[<0;15;8m",
                                   "[0,0,0 15,8,1 15,8,0]"},
    Case{"SGR right button",       "\033[<2;20;10M\033[<2;20;10m", "[0,0,0 20,10,2 20,10,0]"},
    Case{"moves with no button",   "\033[<35;5;5M\033[<35;7;7M", "[7,7,0]"},
    Case{"wheel and extra buttons", "\033[<64;20;10M\033[<65;20;10M\033[<128;20;10M\033[<130;21;10mw",
                                   "119"},
    Case{"beyond the picture",     "\033[<0;100;10M\033[<0;100;10m", "[80,10,0]"},
    Case{"drag out, release out",  "\033[<0;70;20M\033[<32;95;30M\033[<0;95;30m",
                                   "[0,0,0 80,25,1 80,25,0]"},
    Case{"lost release, then a key", "\033[<0;30;12Mb",  "98 [0,0,0 30,12,1 30,12,0]"},
    Case{"lost release, then a press", "\033[<0;31;12M\033[<0;33;14M",
                                   "[0,0,0 31,12,1 33,14,0 33,14,1]"},
    Case{"malformed SGR report",   "\033[<0;11M\033[<;1;1Mz", "122"},
    Case{"X10 press drag release", "\033[M +&\033[M@-'\033[M#-'",
                                   "[0,0,0 13,7,1 13,7,0]"},
    Case{"X10 lost release",       "\033[M 0*\033[M 2+", "[0,0,0 16,10,1 18,11,0 18,11,1]"},
    Case{"X10 wheel",              "\033[M`5+w",         "119"}
));

// Inside a paste an Esc that doesn't begin the end marker is dropped alone and the bytes after it
// stay text, which is why "\033[A" gives p91 p65 and no arrow key. One character can give several
// keys, as the euro sign does, and each carries the paste mark. The P goes to the first key that
// is really delivered, so an empty paste leaves no trace on the key typed next.
INSTANTIATE_TEST_SUITE_P(Paste, Decoding, ::testing::Values(
    Case{"text typed as keys",     "\033[200~ab\033[201~",      "P97 p98"},
    Case{"accented and nearest forms", "\033[200~\xC3\xA8\xC3\x88\xE2\x82\xAC\033[201~",
                                   "P138 p69 p69 p85 p82"},
    Case{"line ends: CR, LF, CR LF are one each", "\033[200~a\rb\nc\r\nd\033[201~",
                                   "P97 p13 p98 p13 p99 p13 p100"},
    Case{"two line ends in a row", "\033[200~\r\n\r\n\n\033[201~", "P13 p13 p13"},
    Case{"tab",                    "\033[200~a\tb\033[201~",    "P97 p9 p98"},
    Case{"controls are no commands", "\033[200~a\x03\x11\x1b\x7f\x08\033[Ab\033[201~",
                                   "P97 p91 p65 p98"},
    Case{"glyphs of the control range left out", "\033[200~\xE2\x99\xA5" "a\033[201~", "P97"},
    Case{"keys after the paste are typed", "\033[200~a\033[201~\033OPb", "P97 1059 98"},
    Case{"two pastes, two starts", "\033[200~a\033[201~\033[200~b\033[201~", "P97 P98"},
    Case{"empty paste",            "\033[200~\033[201~x",       "120"},
    Case{"end marker alone",       "\033[201~x",                "120"},
    Case{"end marker never comes", "\033[200~a\033",            "P97"}
));
// clang-format on

TEST(Decoder, SequencesSplitAcrossReadsAreWholeWithinTheEscDelay) {
    InputState s;
    s.setup = xtermSetup();
    terminal::feedInput(s, "\033", 0);
    // The Esc was fed at time 0, so its deadline is the delay itself. One millisecond earlier,
    // expireInput must leave it waiting, or the mouse report completed below would fall apart into
    // Esc and loose characters.
    EXPECT_EQ(terminal::inputDeadline(s), s.setup.escDelayMs);
    terminal::expireInput(s, s.setup.escDelayMs - 1);
    EXPECT_EQ(render(s), "");
    terminal::feedInput(s, "[", 10);
    terminal::feedInput(s, "<0;11;6", 12);
    // This read ends one sequence and begins another: M completes the press at 11,6 and "\033O"
    // waits for its last byte. The next read does the same with P, which makes F1, and the first
    // half of a two-byte letter.
    terminal::feedInput(s, "M\033O", 14);
    terminal::feedInput(s, "P\xC3", 16);
    EXPECT_EQ(render(s), "1059 [0,0,0 11,6,1 11,6,0]");  // a key: the release was lost
    terminal::feedInput(s, "\xA0", 20);
    EXPECT_EQ(render(s), "1059 133 [0,0,0 11,6,1 11,6,0]");
    // With the letter complete nothing is held back any more, and -1 says that there is no
    // deadline to wait for.
    EXPECT_EQ(terminal::inputDeadline(s), -1);
}

TEST(Decoder, AnEscWhoseTimeRanOutIsEscAndTheNextKeyIsItsOwn) {
    InputState s;
    terminal::feedInput(s, "\033", 0);
    terminal::expireInput(s, s.setup.escDelayMs);
    // Had the Esc still been held, this m would have made Alt+m, 1050. Once the Esc has been given
    // out as 27, the letter is a plain 109.
    terminal::feedInput(s, "m", s.setup.escDelayMs + 1);
    EXPECT_EQ(render(s), "27 109");
}

TEST(Decoder, APasteWhoseEndNeverComesEndsAfterSilence) {
    InputState s;
    terminal::feedInput(s, "\033[200~a", 0);
    terminal::expireInput(s, terminal::kPasteSilenceMs - 1);
    terminal::feedInput(s, "\033OP", terminal::kPasteSilenceMs - 1);
    EXPECT_EQ(render(s), "P97 p79 p80");  // still pasted text: the Esc is no command
    // The silence counts from the latest bytes, fed at kPasteSilenceMs - 1, and not from the start
    // of the paste. Twice the limit is therefore kPasteSilenceMs + 1 after them, just enough to
    // close the paste, and the arrow that follows is a typed key without a mark.
    int64_t later = terminal::kPasteSilenceMs * 2;
    terminal::expireInput(s, later);
    terminal::feedInput(s, "\033[A", later);
    EXPECT_EQ(render(s), "P97 p79 p80 1072");
}

struct SmallCase {
    const char* name;
    std::string_view bytes;
    const char* events;
};

class TooSmall : public ::testing::TestWithParam<SmallCase> {};

// What is dropped leaves nothing behind for later: "a\x03" gives the break without the 97 before
// it, and a dropped press leaves the mouse queue in its starting state, so no brackets appear.
TEST_P(TooSmall, OnlyCtrlCActs) {
    EXPECT_EQ(decoded(GetParam().bytes, true), GetParam().events) << GetParam().name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Notice, TooSmall, ::testing::Values(
    SmallCase{"keys dropped",         "a\033OP\033[C\033m\r", ""},
    SmallCase{"Ctrl+C still a break", "a\x03",               "!"},
    SmallCase{"press dropped",        "\033[<0;30;10M\033[<0;30;10m", ""},
    SmallCase{"paste dropped",        "\033[200~abc\033[201~", ""}
));
// clang-format on

TEST(Decoder, AReleaseOnTheNoticeEndsAPressMadeBefore) {
    InputState s;
    terminal::feedInput(s, "\033[<0;30;10M", 0);
    // The notice comes up while the button is down. The release must still get through, or the
    // program would see the button held for good. It is recorded at the place of the press, 30,10,
    // and not at 5,5, and the new press at 6,6 is dropped.
    s.tooSmall = true;
    terminal::feedInput(s, "\033[<0;5;5m\033[<0;6;6M", 1);
    EXPECT_EQ(render(s), "[0,0,0 30,10,1 30,10,0]");
}

TEST(Decoder, AFullMouseQueueKeepsTheLatestState) {
    InputState s;
    // Each round changes the buttons twice, so states can't merge and 200 of them are fed in. The
    // queue stops growing at its limit, yet its last entry must be the final release at 3,3:
    // losing that one would leave the button pressed.
    for (int i = 0; i < 100; ++i) terminal::feedInput(s, "\033[<0;2;2M\033[<0;3;3m", i);
    EXPECT_EQ(s.mouse.size(), static_cast<size_t>(terminal::kLongestMouseQueue));
    EXPECT_EQ(s.mouse.back().buttons, 0);
    EXPECT_EQ(s.mouse.back().column, 3);
}

// Wheel reports (buttons 64 and 65, SGR or X10) are steps, never presses: no click, no
// key; other extra buttons and the notice's time count for nothing.
TEST(Decoder, WheelReportsAreStepsNotPresses) {
    struct Case {
        const char* bytes;
        bool tooSmall;
        int steps;
    };
    // The first element names its type because the list needs one typed element for its own type
    // to be deduced. Steps add up with their sign, -1 for button 64 and +1 for 65, so one of each
    // cancels to 0.
    for (Case c : {Case{"\033[<64;10;5M", false, -1},
                   {"\033[<65;10;5M\033[<65;10;5M\033[<65;10;6M", false, 3},
                   {"\033[<64;1;1M\033[<65;1;1M", false, 0},
                   {"\033[M`+&", false, -1},  // X10: 32 + 64
                   {"\033[Ma+&", false, 1},
                   {"\033[<66;10;5M\033[<128;10;5M", false, 0},  // sideways, back
                   {"\033[<65;10;5M", true, 0}}) {
        SCOPED_TRACE(c.bytes);
        InputState s;
        s.tooSmall = c.tooSmall;
        terminal::feedInput(s, c.bytes, 0);
        // takeWheel hands over the sum and sets it back to zero, so a second call without new
        // input gives 0.
        EXPECT_EQ(terminal::takeWheel(s), c.steps);
        EXPECT_EQ(terminal::takeWheel(s), 0);  // taken once
        EXPECT_EQ(s.mouse.back().buttons, 0);
        EXPECT_TRUE(s.keys.empty());
    }
}

TEST(Decoder, PastedKeysAreTheDecodedPaste) {
    // No paste markers are passed in: the text alone is decoded by the rules of a paste. Seven
    // bytes make five keys, since the accented letter takes two bytes and CR LF counts as one
    // Enter.
    auto keys = terminal::pastedKeys("Si\xC3\xA8\r\nx");
    // The stop on a wrong count keeps the indexing below within bounds.
    ASSERT_EQ(keys.size(), 5u);
    EXPECT_EQ(keys[0], (RawKey{'S', KeyOrigin::pasteStart}));
    EXPECT_EQ(keys[2], (RawKey{138, KeyOrigin::pasted}));
    EXPECT_EQ(keys[3], (RawKey{13, KeyOrigin::pasted}));
    EXPECT_EQ(keys[4], (RawKey{'x', KeyOrigin::pasted}));
}

TEST(Decoder, ASingleByteLocaleReadsLatin1AndUtf8) {
    InputState s;
    s.setup.utf8 = false;
    // E0 could begin a UTF-8 sequence, but C8 can't continue one, so each is read alone as
    // Latin-1: 133, and E (69) as the nearest form of a capital the code page lacks. C3 A8 is a
    // valid pair and gives the single key 138.
    terminal::feedInput(s, "\xE0\xC8x\xC3\xA8", 0);
    EXPECT_EQ(render(s), "133 69 120 138");  // UTF-8 from the terminal is still UTF-8
    terminal::feedInput(s, "\xE8", 1);
    // At the end of the input E8 may still be the start of a longer UTF-8 sequence, so it waits
    // like an Esc. Only when the delay has passed is it taken as the Latin-1 letter, again 138.
    terminal::expireInput(s, 1 + s.setup.escDelayMs);
    EXPECT_EQ(render(s), "133 69 120 138 138");
}

}  // namespace
