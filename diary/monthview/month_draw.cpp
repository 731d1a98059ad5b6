/*
 * Paints a month as a boxed grid in two passes: drawMonthFrame clears the screen and writes the
 * frame, headings and vertical title, then drawMonthDays puts the numbers and marks into the
 * cells. The frame must come first, since it would wipe the days. Both rely on the same fixed
 * geometry, seven columns to a weekday and three rows to a week, so a change in one has to be made
 * in the other.
 */
#include "diary/monthview/month_draw.h"

#include <array>
#include <cstdio>
#include <string>

#include "platform/console.h"
#include "platform/cp437.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/pc_colour.h"
#include "store/diary/month_scan.h"

namespace {

// putStringAt takes colour numbers.
constexpr int kBlack = colourNumber(PcColour::black);
constexpr int kMagenta = colourNumber(PcColour::magenta);
constexpr int kBrown = colourNumber(PcColour::brown);
constexpr int kLightGrey = colourNumber(PcColour::lightGrey);
constexpr int kFrameColumn = 15;

constexpr std::array<const char*, 12> kSpacedMonthNames = {
    "G E N N A I O",     "F E B B R A I O", "M A R Z O",       "A P R I L E",
    "M A G G I O",       "G I U G N O",     "L U G L I O",     "A G O S T O",
    "S E T T E M B R E", "O T T O B R E",   "N O V E M B R E", "D I C E M B R E"};

// The vertical title, letter by letter, and the rows after which each one is written.
constexpr std::array<int, 9> kTitleRows = {4, 6, 8, 10, 12, 16, 18, 20, 22};
// Pairs with kTitleRows by index; the rows must rise, as one counter walks both arrays. The step
// from 12 to 16 parts the two words.
constexpr std::array<char, 9> kTitleLetters = {'V', 'I', 'S', 'T', 'A', 'M', 'E', 'S', 'E'};

// Six cells of 6 with their joints and Sunday's 7: 6 * 7 + 7 = 49.
constexpr int kFrameInside = 49;

// A grid row of the frame: six day cells of 6 and Sunday's of 7, between the borders.
std::string gridLine(char fill, char joint) {
    std::string line(1, glyph::doubleVertical);
    for (int i = 0; i < 6; ++i) line += std::string(6, fill) + joint;
    line += std::string(7, fill);
    line += glyph::doubleVertical;
    return line;
}

std::string frameLine(int row) {
    switch (row) {
        case 1:
            return frameTop(kDoubleFrame, kFrameInside);
        case 25:
            return frameBottom(kDoubleFrame, kFrameInside);
        case 2:
        case 3:
        case 4:
            return frameSide(kDoubleFrame, kFrameInside);
        case 5:
            // 44 blanks and five cells of heading fill the 49 inside and put Dom at column 60,
            // where drawMonthDays writes Sunday's numbers.
            return glyph::doubleVertical + std::string(44, ' ') + "Dom  " + glyph::doubleVertical;
        case 6:
            return gridLine(glyph::singleHorizontal, glyph::singleTeeDown);
        case 24:
            return gridLine(glyph::singleHorizontal, glyph::singleTeeUp);
        default:
            break;
    }
    // Separators every third row from 9 to 21, the two rows of a week between them.
    return row % 3 == 0 ? gridLine(glyph::singleHorizontal, glyph::singleCross)
                        : gridLine(' ', glyph::singleVertical);
}

}  // namespace

void drawMonthFrame(int month, int year) {
    setTextColor(kLightGrey);
    setTextBackground(kBlack);
    clearScreen();
    setTextColor(kMagenta);
    setTextBackground(kLightGrey);
    std::size_t letter = 0;
    for (int row = 1; row <= kScreenRows; ++row) {
        gotoXY(kFrameColumn, row);
        consolePrint("%s", frameLine(row).c_str());
        // Continues from where the border just printed left the cursor, so it has to follow that
        // print directly.
        if (letter < kTitleRows.size() && kTitleRows[letter] == row)
            plainPrint("  %c", kTitleLetters[letter++]);
    }
    putStringAt(18, 5, "Lun    Mar    Mer    Gio    Ven    Sab", kBlack, kLightGrey);
    // Any other month leaves the heading blank instead of indexing outside the names.
    if (month >= 1 && month <= 12) {
        gotoXY(1, 3);
        printCentered(kSpacedMonthNames[static_cast<std::size_t>(month - 1)]);
    }
    char yearText[16];
    std::snprintf(yearText, sizeof yearText, " %d ", year);
    putStringAt(37, 25, yearText, kBrown, kLightGrey);
}

// Goes back one weekday per day: the 5th on a Wednesday (3) passes 2, 1 and 0 to 6, so day 1 is a
// Saturday.
int firstWeekday(int day, int weekday) {
    for (int i = 1; i < day; ++i) weekday = weekday == 0 ? 6 : weekday - 1;
    return weekday;
}

void drawMonthDays(const CalendarDate& date, const DayMarks& dayMarks) {
    int k = firstWeekday(date.day, date.weekday);
    // The grid's weeks start on Monday, so Sunday moves from 0 to the seventh column.
    if (k == 0) k = 7;
    int row = 7;
    // Capped at the table's size, which keeps the index below within dayMarks.
    int days = date.monthLength < static_cast<int>(dayMarks.size())
                   ? date.monthLength
                   : static_cast<int>(dayMarks.size());
    for (int day = 1; day <= days; ++day) {
        char number[12];
        std::snprintf(number, sizeof number, "%2d", day);
        // Monday (1) falls on column 18 and Sunday (7) on 60; the mark goes one row down, under
        // the second digit.
        putStringAt(7 * k + 11, row, number, k == 7 ? kMagenta : kBlack, kLightGrey);
        const DayMark& mark = dayMarks[static_cast<std::size_t>(day - 1)];
        if (mark.marked) putStringAt(7 * k + 12, row + 1, "⌠"_cp, kBrown, kLightGrey);
        if (mark.lastDay) break;
        if (k == 7) {
            k = 1;
            // Skips the mark row and the separator, so a sixth week starts on row 22.
            row += 3;
        } else {
            ++k;
        }
    }
}
