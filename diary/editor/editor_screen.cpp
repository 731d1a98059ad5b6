/*
 * Paints the parts of the editor screen around the page and tells which symbol or colour key a
 * column of row 25 stands for. Drawing and click lookup read the same tables, so a change of
 * layout there reaches both. The symbol bar follows editor.run.symbolSet and the colour bar
 * follows the console's current text attribute, so each has to be redrawn after its source
 * changes. The clock remembers the minute it last drew and skips the work while that stays the
 * same. The clock functions hide the pointer themselves; the other drawing functions leave that to
 * their callers.
 */
#include "diary/editor/editor_screen.h"

#include <cstdio>

#include "diary/editor/editor_state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/draw.h"
#include "screen/glyphs.h"
#include "screen/input.h"
#include "screen/pc_colour.h"
#include "screen/pointer_guard.h"
#include "store/diary/store_format.h"

namespace {

// putStringAt and the colour choices take colour numbers.
constexpr int kBlack = colourNumber(PcColour::black);
constexpr int kBlue = colourNumber(PcColour::blue);
constexpr int kRed = colourNumber(PcColour::red);
constexpr int kLightGrey = colourNumber(PcColour::lightGrey);
constexpr int kWhite = colourNumber(PcColour::white);

// Reads exactly twelve bytes, one CP437 code per symbol. Unsigned bytes matter because the codes
// are above 127 and later serve as positive KeyCodes; the negation sign is 170, which a signed
// char would turn into -86.
constexpr std::array<uint8_t, 12> symbolCodes(std::string_view glyphs) {
    std::array<uint8_t, 12> codes{};
    for (size_t i = 0; i < codes.size(); ++i) codes[i] = static_cast<uint8_t>(glyphs[i]);
    return codes;
}
// A negation sign and the single-line box pieces; the double-line ones and a light shade.
constexpr std::array<uint8_t, 12> kSymbolSet1 = symbolCodes("¬│┤┐└┴┬├─┼┘┌"_cp);
constexpr std::array<uint8_t, 12> kSymbolSet2 = symbolCodes("╣║╗╝╚╔╩╦╠═╬░"_cp);
const std::string kBar(1, glyph::singleVertical);
constexpr int kFirstSymbolColumn = 4;

// Columns of the colour choices on row 25, with the mark each gets when chosen and the
// key a click on it stands for (Alt+8/9/0 backgrounds, Alt+1/2/3 texts).
struct ColourChoice {
    int column;  // first of its three cells
    int colour;
    // The cell background shows the colour on offer and the foreground is used for the mark on it.
    int cellForeground, cellBackground;
    int key;
};
constexpr std::array<ColourChoice, 3> kBackgroundChoices = {
    {{45, kBlue, kLightGrey, kBlue, 1127},
     {49, kRed, kLightGrey, kRed, 1128},
     {53, kBlack, kLightGrey, kBlack, 1129}}};
// The white choice is painted on light grey, yet it is matched against white: colour is what gets
// compared, the cell colours are just its look.
constexpr std::array<ColourChoice, 3> kForegroundChoices = {{{63, kWhite, kBlue, kLightGrey, 1120},
                                                             {67, kRed, kBlue, kRed, 1121},
                                                             {71, kBlack, kBlue, kBlack, 1122}}};

std::string rule() {
    return std::string(kScreenColumns, glyph::doubleHorizontal);
}

}  // namespace

std::string editorTitle(const CalendarDate& date) {
    char text[64];
    // month indexes the names from 0, whereas editorPageKey adds 1 for the number in the key:
    // September is 8 here and 09 there.
    std::snprintf(text, sizeof text, "%d %s %d %s", date.day, monthNames[date.month], date.year,
                  weekdayNames[date.weekday]);
    return text;
}

std::string editorPageKey(const CalendarDate& date) {
    return pageKey(date.day, date.month + 1, date.year);
}

void drawEditorFrame(std::string_view title) {
    std::string t(title);
    setTextColor(kBlack);
    setTextBackground(kLightGrey);
    gotoXY(1, 1);
    // The gaps before "ile", "ditore" and "arie" end at columns 5, 11 and 20, where the three
    // initials are put in blue further down.
    consolePrint("     ile   ditore   arie                    %-36s\n\r", t.c_str());
    plainPrint("%s", rule().c_str());
    gotoXY(1, 24);
    plainPrint("%s", rule().c_str());
    drawCloseBox(false);
    putStringAt(5, 1, "F", kBlue, kLightGrey);
    putStringAt(11, 1, "E", kBlue, kLightGrey);
    putStringAt(20, 1, "V", kBlue, kLightGrey);
    setTextColor(kBlack);
}

void drawCloseBox(bool pressed) {
    putStringAt(1, 1, pressed ? "[ ]" : "[■]"_cp, kBlue, kLightGrey);
}

void clearStatusRow() {
    putStringAt(1, kStatusRow, std::string(73, ' '), kWhite, kBlue);
}

// Any number other than 2 gives the first set.
const std::array<uint8_t, 12>& symbolSetCodes(int set) {
    return set == 2 ? kSymbolSet2 : kSymbolSet1;
}

int symbolAtColumn(int set, int column) {
    int offset = column - kFirstSymbolColumn;
    // Symbols stand on every second column, so odd offsets are gaps. Column 10 has offset 6 and
    // gives index 3; column 26 gives the last index, 11, and column 28 is already refused.
    if (offset < 0 || offset % 2 != 0 || offset / 2 >= 12) return 0;
    return symbolSetCodes(set)[static_cast<size_t>(offset / 2)];
}

void drawSymbolBar() {
    const auto& symbols = symbolSetCodes(editor.run.symbolSet);
    for (size_t i = 0; i < symbols.size(); ++i) {
        char c = static_cast<char>(symbols[i]);
        // The view has an explicit length of 1, because a single char has no terminating null.
        putStringAt(kFirstSymbolColumn + 2 * static_cast<int>(i), kSymbolRow,
                    std::string_view(&c, 1), kBlack, kLightGrey);
    }
    putStringAt(kSymbolSwitchColumn - 1, kSymbolRow, kBar, kLightGrey, kBlue);
    // The arrow tells which set is shown: up for set 2, down for set 1.
    const char arrow = editor.run.symbolSet == 2 ? glyph::arrowUp : glyph::arrowDown;
    putStringAt(kSymbolSwitchColumn, kSymbolRow, std::string_view(&arrow, 1), kRed, kBlue);
    putStringAt(kSymbolSwitchColumn + 1, kSymbolRow, kBar, kLightGrey, kBlue);
}

// Each choice is three cells wide: columns 49 to 51 give the red background, while the bars at 48
// and 52 give 0.
int colourKeyAtColumn(int column) {
    for (const auto* choices : {&kBackgroundChoices, &kForegroundChoices})
        for (const ColourChoice& c : *choices)
            if (column >= c.column && column <= c.column + 2) return c.key;
    return 0;
}

void drawColourBar() {
    for (int column : {44, 48, 52, 56, 62, 66, 70, 74})
        putStringAt(column, kSymbolRow, kBar, kLightGrey, kBlue);
    // Blanking the three cells of each choice first removes the mark of the colour chosen before.
    for (const auto& c : kBackgroundChoices)
        putStringAt(c.column, kSymbolRow, "   ", c.cellForeground, c.cellBackground);
    putStringAt(57, kSymbolRow, "     ", kLightGrey, kBlue);
    for (const auto& c : kForegroundChoices)
        putStringAt(c.column, kSymbolRow, "   ", c.cellForeground, c.cellBackground);

    // One text choice and one background choice can match, each marked in its middle cell. A
    // colour that is not on offer gets no mark.
    int attribute = textAttribute();
    for (const auto& c : kForegroundChoices)
        if (attrForeground(attribute) == c.colour)
            putStringAt(c.column + 1, kSymbolRow, "F", c.cellForeground, c.cellBackground);
    for (const auto& c : kBackgroundChoices)
        if (attrBackground(attribute) == c.colour)
            putStringAt(c.column + 1, kSymbolRow, "B", c.cellForeground, c.cellBackground);
}

void drawEditorClock(int column, int row) {
    int hour, minute, second, hundredths;
    getSystemTime(hour, minute, second, hundredths);
    // clockMinute is -2 when a redraw is wanted; no real minute equals it, so the comparison fails
    // and the time is drawn.
    if (minute == editor.run.clockMinute) return;
    char text[8];
    // The remainders hold each number to two digits, so "hh:mm" and its null take six of the eight
    // bytes.
    std::snprintf(text, sizeof text, "%02d:%02d", hour % 100, minute % 100);
    PointerHidden hidden;
    putStringAt(column, row, text, kWhite, kBlue);
    editor.run.clockMinute = minute;
}

void toggleEditorClock() {
    if (editor.run.clockShown) {
        editor.run.clockShown = false;
        // Blanking moves the cursor to the status row, so its place on the page is kept and
        // restored.
        int column = cursorColumn(), row = cursorRow();
        PointerHidden hidden;
        gotoXY(kClockColumn, kStatusRow);
        plainPrint("     ");
        gotoXY(column, row);
    } else {
        // Nothing is drawn here; the event loop draws the clock on its next pass because
        // clockShown is set and the minute is reset below.
        editor.run.clockShown = true;
    }
    editor.run.clockMinute = -2;
}
