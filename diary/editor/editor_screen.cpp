#include "diary/editor/editor_screen.h"

#include <cstdio>

#include "diary/editor/editor_state.h"
#include "platform/console.h"
#include "screen/draw.h"
#include "screen/input.h"

namespace {

constexpr int kBlack = 0, kBlue = 1, kRed = 4, kLightGrey = 7, kWhite = 15;

constexpr std::array<uint8_t, 12> kSymbolSet1 = {0xAA, 0xB3, 0xB4, 0xBF, 0xC0, 0xC1,
                                                 0xC2, 0xC3, 0xC4, 0xC5, 0xD9, 0xDA};
constexpr std::array<uint8_t, 12> kSymbolSet2 = {0xB9, 0xBA, 0xBB, 0xBC, 0xC8, 0xC9,
                                                 0xCA, 0xCB, 0xCC, 0xCD, 0xCE, 0xB0};
constexpr int kFirstSymbolColumn = 4;

// Columns of the colour choices on row 25, with the mark each gets when chosen.
struct ColourChoice {
    int column;  // first of its three cells
    int colour;
    int cellForeground, cellBackground;
};
constexpr std::array<ColourChoice, 3> kBackgroundChoices = {{{45, kBlue, kLightGrey, kBlue},
                                                             {49, kRed, kLightGrey, kRed},
                                                             {53, kBlack, kLightGrey, kBlack}}};
constexpr std::array<ColourChoice, 3> kForegroundChoices = {
    {{63, kWhite, kBlue, kLightGrey}, {67, kRed, kBlue, kRed}, {71, kBlack, kBlue, kBlack}}};

std::string rule() {
    return std::string(kScreenColumns, '\xCD');
}

}  // namespace

std::string editorTitle(const CalendarDate& date) {
    char text[64];
    std::snprintf(text, sizeof text, "%d %s %d %s", date.day, monthNames[date.month], date.year,
                  weekdayNames[date.weekday]);
    return text;
}

std::string editorPageKey(const CalendarDate& date) {
    char key[32];
    std::snprintf(key, sizeof key, "%02d%02d%04d.dat", date.day, date.month + 1, date.year);
    return key;
}

void drawEditorFrame(std::string_view title) {
    std::string t(title);
    setTextColor(kBlack);
    setTextBackground(kLightGrey);
    gotoXY(1, 1);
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
    putStringAt(1, 1, pressed ? "[ ]" : "[\xFE]", kBlue, kLightGrey);
}

void clearStatusRow() {
    putStringAt(1, kStatusRow, std::string(73, ' '), kWhite, kBlue);
}

const std::array<uint8_t, 12>& symbolSetCodes(int set) {
    return set == 2 ? kSymbolSet2 : kSymbolSet1;
}

int symbolAtColumn(int set, int column) {
    int offset = column - kFirstSymbolColumn;
    if (offset < 0 || offset % 2 != 0 || offset / 2 >= 12) return 0;
    return symbolSetCodes(set)[static_cast<size_t>(offset / 2)];
}

void drawSymbolBar() {
    const auto& symbols = symbolSetCodes(editorRun.symbolSet);
    for (size_t i = 0; i < symbols.size(); ++i) {
        char c = static_cast<char>(symbols[i]);
        putStringAt(kFirstSymbolColumn + 2 * static_cast<int>(i), kSymbolRow,
                    std::string_view(&c, 1), kBlack, kLightGrey);
    }
    putStringAt(kSymbolSwitchColumn - 1, kSymbolRow, "\xB3", kLightGrey, kBlue);
    putStringAt(kSymbolSwitchColumn, kSymbolRow, editorRun.symbolSet == 2 ? "\x18" : "\x19", kRed,
                kBlue);
    putStringAt(kSymbolSwitchColumn + 1, kSymbolRow, "\xB3", kLightGrey, kBlue);
}

void drawColourBar() {
    for (int column : {44, 48, 52, 56, 62, 66, 70, 74})
        putStringAt(column, kSymbolRow, "\xB3", kLightGrey, kBlue);
    for (const auto& c : kBackgroundChoices)
        putStringAt(c.column, kSymbolRow, "   ", c.cellForeground, c.cellBackground);
    putStringAt(57, kSymbolRow, "     ", kLightGrey, kBlue);
    for (const auto& c : kForegroundChoices)
        putStringAt(c.column, kSymbolRow, "   ", c.cellForeground, c.cellBackground);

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
    if (minute == editorRun.clockMinute) return;
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", hour % 100, minute % 100);
    bool pointer = mouseActive;
    mouseHide();
    putStringAt(column, row, text, kWhite, kBlue);
    if (pointer) mouseShow();
    editorRun.clockMinute = minute;
}

void toggleEditorClock() {
    if (editorRun.clockShown) {
        editorRun.clockShown = false;
        int column = cursorColumn(), row = cursorRow();
        mouseHide();
        gotoXY(kClockColumn, kStatusRow);
        plainPrint("     ");
        gotoXY(column, row);
        mouseShow();
    } else {
        editorRun.clockShown = true;
    }
    editorRun.clockMinute = -2;
}
