// The month at a glance on the headless screen: layout, marks, dialogs, leaving.
#include "diary/monthview/month_view.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "errors/error_state.h"
#include "platform/buffer.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "screen/input.h"
#include "store/diary/month_scan.h"
#include "tests/diary/monthview/store_fixture.h"
#include "tests/support/screen_test.h"

namespace {

using headless::rowText;

// Runs the whole month view against a scripted headless screen and a store written to disk. Each
// test queues its mouse states, keys and actions first, then calls runMonthView, which uses them
// up in order; an action placed between inputs looks at the screen while the view or a dialog is
// open. That is the moment to look, since the view puts the user's screen back before it returns.
// The fixture sets the critical error hook and clears the shared errorState around each test, so
// that one test's fault does not reach the next.
class MonthViewTest : public ScreenTest {
  protected:
    void SetUp() override {
        ScreenTest::SetUp();
        setCriticalErrorHook(onCriticalError);
        clearErrorState();
    }
    void TearDown() override {
        setCriticalErrorHook(nullptr);
        clearErrorState();
        ScreenTest::TearDown();
    }
};

// day, year, weekday, month 0-11, monthLength
constexpr CalendarDate kSeptember1997{5, 1997, 5, 8, 30};  // 1 September was a Monday

const Record kText = pageWithChar(0, 'x');

// The view discards keys typed before it is drawn: a mouse state in front of the keys
// lets them through to its loop.
void afterDrawing() {
    headless::mouseAt(1, 1, 0);
}

// Attribute legend of the golden screens.
char attrLetter(uint8_t a) {
    // One letter per attribute lets a row of colours be compared as an 80-character string. An
    // attribute not listed becomes '?', which the golden rows do not contain, so an unexpected
    // colour always shows up as a difference.
    switch (a) {
        case 0x07:
            return '.';
        case 0x75:
            return 'f';
        case 0x70:
            return 'k';
        case 0x76:
            return 'b';
        default:
            return '?';
    }
}

// A copy of the screen at one moment, in three forms: rows of text, rows of attribute letters and
// the raw cells. It has to be filled from an action during the run, because afterwards the video
// memory holds the user's screen again.
struct Capture {
    std::vector<std::string> text, attrs;
    VideoMemory screen;
    void take() {
        screen = videoMemory();
        text.clear();
        attrs.clear();
        for (int r = 1; r <= kScreenRows; ++r) {
            text.push_back(rowText(r));
            std::string a;
            for (int c = 1; c <= kScreenColumns; ++c) a += attrLetter(headless::attrAt(c, r));
            attrs.push_back(a);
        }
    }
    // The characters of length cells from column, row as UTF-8.
    std::string at(int column, int row, int length) const {
        // Column and row count from 1, the cell array from 0. Length counts cells, not bytes: the
        // mark fills one cell but becomes three bytes in UTF-8, so slicing the strings in text by
        // column would go wrong on rows with frame characters.
        std::string bytes;
        for (int c = column; c < column + length; ++c)
            bytes += static_cast<char>(screen.cells[row - 1][c - 1].ch);
        return cp437::toUtf8(bytes);
    }
};

// Golden screen: September 1997 with pages on the 3rd, the 7th (a Sunday) and the 30th.
const std::vector<std::string> kSeptemberText = {
    "              ╔═════════════════════════════════════════════════╗               ",
    "              ║                                                 ║               ",
    "              ║               S E T T E M B R E                 ║               ",
    "              ║                                                 ║  V            ",
    "              ║  Lun    Mar    Mer    Gio    Ven    Sab    Dom  ║               ",
    "              ║──────┬──────┬──────┬──────┬──────┬──────┬───────║  I            ",
    "              ║   1  │   2  │   3  │   4  │   5  │   6  │   7   ║               ",
    "              ║      │      │   ⌠  │      │      │      │   ⌠   ║  S            ",
    "              ║──────┼──────┼──────┼──────┼──────┼──────┼───────║               ",
    "              ║   8  │   9  │  10  │  11  │  12  │  13  │  14   ║  T            ",
    "              ║      │      │      │      │      │      │       ║               ",
    "              ║──────┼──────┼──────┼──────┼──────┼──────┼───────║  A            ",
    "              ║  15  │  16  │  17  │  18  │  19  │  20  │  21   ║               ",
    "              ║      │      │      │      │      │      │       ║               ",
    "              ║──────┼──────┼──────┼──────┼──────┼──────┼───────║               ",
    "              ║  22  │  23  │  24  │  25  │  26  │  27  │  28   ║  M            ",
    "              ║      │      │      │      │      │      │       ║               ",
    "              ║──────┼──────┼──────┼──────┼──────┼──────┼───────║  E            ",
    "              ║  29  │  30  │      │      │      │      │       ║               ",
    "              ║      │   ⌠  │      │      │      │      │       ║  S            ",
    "              ║──────┼──────┼──────┼──────┼──────┼──────┼───────║               ",
    "              ║      │      │      │      │      │      │       ║  E            ",
    "              ║      │      │      │      │      │      │       ║               ",
    "              ║──────┴──────┴──────┴──────┴──────┴──────┴───────║               ",
    "              ╚═════════════════════ 1997 ══════════════════════╝               ",
};
// Same rows and columns as the text above. The b at column 33 of row 8 is the mark of the 3rd, the
// two k before each weekday name's end and under it are the letters and numbers, and the six b in
// the last row are the year with a blank on either side.
const std::vector<std::string> kSeptemberAttrs = {
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffkkfffffkkfffffkkfffffkkfffffkkfffffkkfffffffffff...............",
    "..............ffffffffffffffffffbfffffffffffffffffffffffffffbffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffkkfffffkkfffffkkfffffkkfffffkkfffffkkfffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffkkfffffkkfffffkkfffffkkfffffkkfffffkkfffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffkkfffffkkfffffkkfffffkkfffffkkfffffkkfffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffkkfffffkkfffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffbfffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............fffffffffffffffffffffffffffffffffffffffffffffffffff...............",
    "..............ffffffffffffffffffffffbbbbbbfffffffffffffffffffffff...............",
};

// Queues the complete script for one look at the view: the mouse state that ends the discarding of
// early keys, the capture, then Esc to leave. Input queued by the caller beforehand is used first,
// which is how a test answers a dialog that opens while the store is being read.
Capture viewOf(const CalendarDate& date) {
    Capture seen;
    afterDrawing();
    headless::action([&] { seen.take(); });
    headless::key(key::esc);
    EXPECT_EQ(runMonthView(date), 0);
    return seen;
}

// The mark character appears nowhere else in the view, so finding it in a row of text is enough.
bool anyMark(const Capture& seen) {
    for (const std::string& row : seen.text)
        if (row.find("⌠") != std::string::npos) return true;
    return false;
}

TEST_F(MonthViewTest, GoldenSeptemberWithMarksFromTheStore) {
    // The lines are deliberately out of day order, and the unwanted ones stand between the wanted
    // ones, so a mark must follow the date in the line and the record at that line's position.
    writeStore({{"30091997.dat", kText},
                {"15091997.dat", blankPage()},            // emptied page: no mark
                {"03091997.dat", pageWithAttr(5, 0x4E)},  // only a colour differs
                {"12081997.dat", kText},                  // another month
                {"07091997.dat", pageWithChar(1599, 'z')},
                {"12091998.dat", kText}});  // another year
    Capture seen = viewOf(kSeptember1997);
    ASSERT_EQ(seen.text.size(), kSeptemberText.size());
    for (std::size_t r = 0; r < kSeptemberText.size(); ++r) {
        EXPECT_EQ(seen.text[r], kSeptemberText[r]) << "row " << r + 1;
        EXPECT_EQ(seen.attrs[r], kSeptemberAttrs[r]) << "row " << r + 1;
    }
    expectScriptDone();
}

// "attendere..." is on the terminal before the first file call of the reads (a slow disk
// blocks there): the frame presented at that moment, not only the video memory.
VideoMemory gShownAtFirstCall;
// The hook below captures nothing and reports through these globals. The flag keeps the frame of
// the first file call only; without it later calls would overwrite the frame.
bool gFileCalled = false;
TEST_F(MonthViewTest, AttendereIsPresentedBeforeTheFirstRead) {
    writeStore({{"30091997.dat", kText}});
    gFileCalled = false;
    // Set after writeStore, so the file calls that build the store do not count as the view's
    // first one.
    setFileCallHook([](const FileCall&) {
        if (gFileCalled) return;
        gFileCalled = true;
        gShownAtFirstCall = headless::backend().shown;
    });
    viewOf(kSeptember1997);
    setFileCallHook(nullptr);
    ASSERT_TRUE(gFileCalled);
    VideoMemory golden;
    for (auto& row : golden.cells)
        for (Cell& cell : row) cell = Cell{' ', 0x07};
    // Twelve characters from the first column leave the cursor at column 13; the line feed then
    // takes it to row 2. The rest of the expected frame is blank cells in grey on black.
    const std::string text = "attendere...";
    for (std::size_t i = 0; i < text.size(); ++i)
        golden.cells[0][i].ch = static_cast<uint8_t>(text[i]);
    EXPECT_TRUE(gShownAtFirstCall.cells == golden.cells);
    EXPECT_EQ(gShownAtFirstCall.cursorRow, 2);
    EXPECT_EQ(gShownAtFirstCall.cursorColumn, 13);  // a line feed keeps the column
    expectScriptDone();
}

// The column and row are those of the first cell of the two-cell number. With weekday k from 1 for
// Monday to 7 for Sunday, and week w from 1, they are 7 * k + 11 and 3 * w + 4: 30 September 1997,
// a Tuesday in the fifth week, stands at 25, 19.
struct DayPlace {
    const char* name;
    CalendarDate date;
    int day, column, row;
};
void PrintTo(const DayPlace& c, std::ostream* os) {
    *os << c.name;
}

// The dates given are not the first of the month, so the view has to work back to the weekday of
// the 1st. 17 June 1997 is a Tuesday; 16 days earlier is two weeks and two days, a Sunday, so the
// 1st falls in the last column and the 2nd already starts the next row.
const std::vector<DayPlace> kPlaces = {
    {"SeptemberFirstMonday", kSeptember1997, 1, 18, 7},
    {"SeptemberSeventhSunday", kSeptember1997, 7, 60, 7},
    {"SeptemberEighth", kSeptember1997, 8, 18, 10},
    {"SeptemberThirtieth", kSeptember1997, 30, 25, 19},
    {"JuneFirstIsSunday", {17, 1997, 2, 5, 30}, 1, 60, 7},
    {"JuneSecondNextRow", {17, 1997, 2, 5, 30}, 2, 18, 10},
    {"MarchFirstIsSaturday", {15, 1997, 6, 2, 31}, 1, 53, 7},
    {"MarchThirtyFirstOnSixthRow", {15, 1997, 6, 2, 31}, 31, 18, 22},
    {"LeapFebruaryTwentyNinth", {29, 1996, 4, 1, 29}, 29, 39, 19},
};

class DayPlaces : public MonthViewTest, public ::testing::WithParamInterface<DayPlace> {};

TEST_P(DayPlaces, NumberStandsInItsCell) {
    const DayPlace& p = GetParam();
    Capture seen = viewOf(p.date);
    char number[4];
    // The width of 2 puts a blank before a single digit, as the view does, so day 1 is compared as
    // " 1".
    std::snprintf(number, sizeof number, "%2d", p.day);
    EXPECT_EQ(seen.at(p.column, p.row, 2), number) << seen.text[p.row - 1];
}

INSTANTIATE_TEST_SUITE_P(Month, DayPlaces, ::testing::ValuesIn(kPlaces),
                         [](const auto& info) { return std::string(info.param.name); });

struct MonthName {
    int month;  // 0-11
    const char* name;
    // The length includes the blanks between the letters: "S E T T E M B R E" has 17 characters,
    // and (80 - 17) / 2 gives 31.
    int column;  // (80 - length) / 2
};
void PrintTo(const MonthName& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<MonthName> kMonthNames = {
    {0, "G E N N A I O", 33}, {1, "F E B B R A I O", 32},  {2, "M A R Z O", 35},
    {3, "A P R I L E", 34},   {4, "M A G G I O", 34},      {5, "G I U G N O", 34},
    {6, "L U G L I O", 34},   {7, "A G O S T O", 34},      {8, "S E T T E M B R E", 31},
    {9, "O T T O B R E", 33}, {10, "N O V E M B R E", 32}, {11, "D I C E M B R E", 32},
};

class MonthNames : public MonthViewTest, public ::testing::WithParamInterface<MonthName> {};

TEST_P(MonthNames, CentredOnTheThirdRowInTheFrameColours) {
    const MonthName& c = GetParam();
    // Only the month changes from case to case. The weekday and the 28 days stay the same even
    // where they do not fit the real calendar, since only the name and the year are checked.
    Capture seen = viewOf(CalendarDate{1, 2001, 1, static_cast<int16_t>(c.month), 28});
    const int length = static_cast<int>(std::string(c.name).size());
    EXPECT_EQ(seen.at(c.column, 3, length), c.name);
    // The blank cells on both sides show that the name starts and ends exactly here and is not
    // part of a longer text.
    EXPECT_EQ(seen.at(c.column - 1, 3, 1), " ");
    EXPECT_EQ(seen.at(c.column + length, 3, 1), " ");
    for (int col = c.column; col < c.column + length; ++col)
        EXPECT_EQ(seen.screen.cells[2][col - 1].attr, 0x75) << col;
    EXPECT_EQ(seen.at(37, 25, 6), " 2001 ");
}

INSTANTIATE_TEST_SUITE_P(Frame, MonthNames, ::testing::ValuesIn(kMonthNames), [](const auto& info) {
    return "Month" + std::to_string(info.param.month + 1);
});

TEST_F(MonthViewTest, SeptemberLeavesTheSixthWeekEmpty) {
    Capture seen = viewOf(kSeptember1997);
    // The month starts on a Monday, so 30 days fit into five weeks of 35 cells. Row 22 would hold
    // the numbers of a sixth week and row 23 its marks.
    for (int row : {22, 23})
        for (int k = 1; k <= 7; ++k) EXPECT_EQ(seen.at(7 * k + 11, row, 2), "  ") << row;
}

// The user's screen before the view: every cell different, an odd cursor and colours.
void fillUserScreen() {
    VideoMemory& vm = videoMemory();
    // Characters do repeat, but never together with the same attribute: row 0, column 7 and row 1,
    // column 0 both hold character 7, with attributes 21 and 1. A cell restored to the wrong place
    // is therefore noticed.
    for (int r = 0; r < kScreenRows; ++r)
        for (int c = 0; c < kScreenColumns; ++c)
            vm.cells[r][c] = Cell{static_cast<uint8_t>(r * 7 + c), static_cast<uint8_t>(r + c * 3)};
    gotoXY(33, 12);
    setTextColor(14 + 128);
    setTextBackground(3);
}

// Expects a copy taken before the view ran, as videoMemory() gives access to the live screen.
// Besides the cells it compares the cursor, its shape and the current colours, and requires the
// mouse to be off again.
void expectUserScreenBack(const VideoMemory& before) {
    const VideoMemory& after = videoMemory();
    EXPECT_TRUE(after.cells == before.cells) << headless::screenDump();
    EXPECT_EQ(after.cursorColumn, before.cursorColumn);
    EXPECT_EQ(after.cursorRow, before.cursorRow);
    EXPECT_EQ(after.textAttribute, before.textAttribute);
    EXPECT_EQ(after.cursorShape, before.cursorShape);
    EXPECT_FALSE(mouseActive);
}

TEST_F(MonthViewTest, GivesTheScreenCursorAndColoursBackExactly) {
    writeStore({{"03091997.dat", kText}});
    fillUserScreen();
    const VideoMemory before = videoMemory();
    Capture seen = viewOf(kSeptember1997);
    // Without this check the comparison after it would also pass for a view that had drawn
    // nothing.
    EXPECT_NE(seen.at(32, 8, 2), "  ");  // the view was drawn over it
    expectUserScreenBack(before);
}

TEST_F(MonthViewTest, NoScreenBufferMeansNothingDrawn) {
    fillUserScreen();
    const VideoMemory before = videoMemory();
    // With the buffer refused there is nowhere to save the user's screen, so the view has to give
    // up before drawing. No input is queued because its loop must not be reached.
    refuseBuffers(1);
    EXPECT_EQ(runMonthView(kSeptember1997), -1);
    EXPECT_TRUE(videoMemory().cells == before.cells);
    EXPECT_EQ(videoMemory().cursorColumn, 33);
    EXPECT_EQ(videoMemory().textAttribute, before.textAttribute);
}

TEST_F(MonthViewTest, KeysTypedBeforeTheViewIsDrawnAreDiscarded) {
    headless::keys({key::esc, key::enter});  // gone before the loop starts
    afterDrawing();
    // Stays false if one of the early keys survives: Esc or Enter would close the view before the
    // action gets to run.
    bool stillOpen = false;
    headless::action(
        [&] { stillOpen = rowText(3).find("S E T T E M B R E") != std::string::npos; });
    headless::key(key::space);
    EXPECT_EQ(runMonthView(kSeptember1997), 0);
    EXPECT_TRUE(stillOpen);
    expectScriptDone();
}

// A keyCode of 0 means that the case sends a mouse state instead, with buttons as a bit mask: 1
// left, 2 right, 3 both.
struct LeaveCase {
    const char* name;
    int keyCode;  // 0: none
    int buttons;  // mouse state sent when no key
    bool leaves;
};
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

const std::vector<LeaveCase> kLeaveCases = {
    {"Esc", key::esc, 0, true},
    {"Space", key::space, 0, true},
    {"Enter", key::enter, 0, true},
    {"LetterIgnored", 'x', 0, false},
    {"F1Ignored", key::f1, 0, false},
    {"AltMIgnored", key::altM, 0, false},
    {"CtrlZIgnored", key::ctrlZ, 0, false},
    {"LeftButton", 0, 1, true},
    {"RightButton", 0, 2, true},
    {"BothButtonsIgnored", 0, 3, false},
};

class LeaveCases : public MonthViewTest, public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveCases, OnlyEscSpaceEnterOrOneButtonLeave) {
    const LeaveCase& c = GetParam();
    fillUserScreen();
    const VideoMemory before = videoMemory();
    afterDrawing();
    if (c.keyCode)
        headless::key(c.keyCode);
    else
        headless::mouseAt(40, 12, c.buttons);
    bool open = false;
    // An input that should be ignored needs more script after it: an action to see that the month
    // is still on screen, the buttons released, and Esc to end the run. When the input leaves,
    // open keeps its false and nothing may remain queued.
    if (!c.leaves) {
        headless::action([&] { open = rowText(3).find("S E T T E M B R E") != std::string::npos; });
        headless::mouseAt(40, 12, 0);
        headless::key(key::esc);
    }
    EXPECT_EQ(runMonthView(kSeptember1997), 0);
    EXPECT_EQ(open, !c.leaves);
    expectScriptDone();
    expectUserScreenBack(before);
}

INSTANTIATE_TEST_SUITE_P(Input, LeaveCases, ::testing::ValuesIn(kLeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MonthViewTest, MissingIndexShowsTheMonthWithoutMarksOrMessage) {
    std::filesystem::create_directory("ARKIV");
    Capture seen = viewOf(kSeptember1997);  // a dialog would take the Esc and stall
    EXPECT_FALSE(anyMark(seen));
    EXPECT_NE(seen.text[2].find("S E T T E M B R E"), std::string::npos);
    expectScriptDone();
}

TEST_F(MonthViewTest, MissingDataDirectoryIsAnEmptyStoreToo) {
    // Unlike the test before, not even the ARKIV directory is created here.
    Capture seen = viewOf(kSeptember1997);
    EXPECT_FALSE(anyMark(seen));
    expectScriptDone();
}

// A dialog seen while it is open: its rows, and whether "attendere..." stands behind it.
struct DialogSeen {
    std::string title, line2, line3;
    bool waitingBehind = false;
};

// Must be queued before the key that answers the dialog, and seen must outlive the run because the
// action writes to it by reference. The title row differs by kind of dialog, 9 for a software
// error and 8 for a hardware one; the two lines of text are on rows 11 and 12 in both.
void seeDialog(DialogSeen& seen, int titleRow) {
    headless::action([&seen, titleRow] {
        seen.title = rowText(titleRow);
        seen.line2 = rowText(11);
        seen.line3 = rowText(12);
        // rfind from position 0 matches only at the start of the row, so this asks whether row 1
        // begins with the text.
        seen.waitingBehind = rowText(1).rfind("attendere...", 0) == 0;
    });
}

bool has(const std::string& row, const char* text) {
    return row.find(text) != std::string::npos;
}

TEST_F(MonthViewTest, MissingArchiveIsReportedThenEveryIndexedDayMarked) {
    writeStore({{"03091997.dat", kText}, {"15091997.dat", blankPage()}}, true);
    fillUserScreen();
    const VideoMemory before = videoMemory();
    DialogSeen dialog;
    seeDialog(dialog, 9);
    // The dialog opens during the reads, before the month is drawn, so its answer comes ahead of
    // the mouse state that viewOf queues.
    headless::key(key::enter);  // OK
    Capture seen = viewOf(kSeptember1997);
    EXPECT_TRUE(has(dialog.title, "Errore software")) << dialog.title;
    EXPECT_TRUE(has(dialog.line2, "ARKIV\\120ASD12.DAT")) << dialog.line2;
    EXPECT_TRUE(has(dialog.line3, "errore: file non trovato.")) << dialog.line3;
    EXPECT_TRUE(dialog.waitingBehind);
    EXPECT_EQ(seen.at(32, 8, 2), " ⌠");
    // The 15th is the Monday of the third week: its number is on row 3 * 3 + 4 = 13 and its mark
    // on the row below.
    EXPECT_EQ(seen.at(18, 14, 2), " ⌠");  // blank pages cannot be told apart here
    expectScriptDone();
    expectUserScreenBack(before);
}

// The marks expected depend on which read failed. A retry that succeeds gives the true result,
// {3}. Declining on the index leaves no day known, so no marks; declining on the archive keeps
// every day found in the index, {3, 15}, since the blank page was never recognised.
struct HardCase {
    const char* name;
    FileOp op;
    const char* file;
    int hostErrno;
    bool retry;  // SI
    const char* line3;
    std::set<int> marked;  // marks on screen after the answer
};
void PrintTo(const HardCase& c, std::ostream* os) {
    *os << c.name;
}

// The store: the 3rd has text, the 15th is an emptied page.
const std::vector<HardCase> kHardCases = {
    {"IndexReadFaultRetried",
     FileOp::open,
     "120asd12.ind",
     EIO,
     true,
     "lettura fallita. Riprovo?",
     {3}},
    {"IndexReadFaultDeclined",
     FileOp::open,
     "120asd12.ind",
     EIO,
     false,
     "lettura fallita. Riprovo?",
     {}},
    {"IndexNotReadyDeclined",
     FileOp::open,
     "120asd12.ind",
     ENXIO,
     false,
     "dispositivo non pronto. Riprovo?",
     {}},
    {"ArchiveNotReadyRetried",
     FileOp::open,
     "120asd12.dat",
     ENXIO,
     true,
     "dispositivo non pronto. Riprovo?",
     {3}},
    {"ArchiveNotReadyDeclined",
     FileOp::open,
     "120asd12.dat",
     ENXIO,
     false,
     "dispositivo non pronto. Riprovo?",
     {3, 15}},
    {"ArchiveReadFaultRetried",
     FileOp::read,
     "120asd12.dat",
     EIO,
     true,
     "lettura fallita. Riprovo?",
     {3}},
};

class HardErrors : public MonthViewTest, public ::testing::WithParamInterface<HardCase> {};

TEST_P(HardErrors, RetryDialogThenTheMonth) {
    const HardCase& c = GetParam();
    writeStore({{"03091997.dat", kText}, {"15091997.dat", blankPage()}});
    // The fault has to strike once only: the retried cases expect the second attempt to read
    // normally.
    injectFileFault({c.op, c.file, c.hostErrno, 0, 1});
    fillUserScreen();
    const VideoMemory before = videoMemory();
    DialogSeen dialog;
    seeDialog(dialog, 8);
    // The dialog opens with SI chosen, so Enter alone retries; Right moves to NO first.
    if (!c.retry) headless::key(key::right);
    headless::key(key::enter);
    Capture seen = viewOf(kSeptember1997);
    EXPECT_TRUE(has(dialog.title, "Errore hardware")) << dialog.title;
    EXPECT_TRUE(has(dialog.line2, "Drive C:")) << dialog.line2;
    EXPECT_TRUE(has(dialog.line3, c.line3)) << dialog.line3;
    EXPECT_TRUE(dialog.waitingBehind);
    std::set<int> marked;
    for (int day : {3, 15}) {
        // The 3rd is a Wednesday of the first week, the 15th a Monday of the third.
        int column = day == 3 ? 33 : 19, row = day == 3 ? 8 : 14;
        if (seen.at(column, row, 1) == "⌠") marked.insert(day);
    }
    EXPECT_EQ(marked, c.marked);
    // The hardware error must be cleared once it has been answered, also when the answer was NO.
    EXPECT_EQ(errorState.hardError, 0);
    expectScriptDone();
    expectUserScreenBack(before);
}

INSTANTIATE_TEST_SUITE_P(Faults, HardErrors, ::testing::ValuesIn(kHardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A writer holding the store's lock finishes its change before the view reads: the view
// sees the page emptied, never the state half-way.
TEST_F(MonthViewTest, ReadsUnderTheStoreLock) {
    writeStore({{"03091997.dat", kText}});
    DirLock writer;
    ASSERT_EQ(writer.lock("ARKIV", true), 0);
    Capture seen;
    bool stalled = false;
    // The view needs a thread of its own: it waits for the lock that this thread holds, and run
    // here it would never get as far as the unlock.
    std::thread view([&] {
        try {
            seen = viewOf(kSeptember1997);
        } catch (const headless::ScriptExhausted&) {
            stalled = true;  // reported below, not as a crash of the whole binary
        }
    });
    // Time for the view to reach the lock. A view that did not wait would read the page with text
    // in this interval and show a mark. If the thread starts late, it finds the blank page and the
    // test passes all the same.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    writeStore({{"03091997.dat", blankPage()}});
    writer.unlock();
    // The thread writes seen and stalled, so they may be read only after the join.
    view.join();
    ASSERT_FALSE(stalled);
    EXPECT_EQ(seen.at(32, 8, 2), "  ");
}

}  // namespace
