#include "screen/dialogs.h"

#include <array>
#include <string>

#include "platform/buffer.h"
#include "platform/console.h"
#include "screen/click.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/input.h"
#include "screen/pointer_guard.h"
#include "screen/push_button.h"

namespace {

constexpr int kLineWidth = 32;
constexpr int kRegionBytes = 1024;
constexpr int kPanelLeft = 23;
constexpr int kPanelInside = 34;

// Black on light grey on the red panel; the focus marks take the label's colours.
constexpr PushButton dialogButton(std::string_view label, int column, int row) {
    return PushButton{label,         column,         row, PcColour::black, PcColour::lightGrey,
                      PcColour::red, PcColour::black};
}
constexpr PushButton kOkButton = dialogButton("   OK   ", 37, 14);
constexpr std::array<PushButton, 2> kConfirmButtons = {dialogButton("   SI   ", 28, 15),
                                                       dialogButton("   NO   ", 46, 15)};

// A box's place on the screen: the saved rectangle, the panel rows, where the shadow and
// the three text lines go.
struct BoxLayout {
    int top, bottom;  // saved rectangle rows (columns 23-61)
    int panelTop, panelBottom;
    int shadowTop;           // first full shadow row; the last row is panelBottom + 1
    int line2Row, line3Row;  // the title sits on the top border
};
constexpr BoxLayout kMessageBox{9, 17, 9, 16, 11, 11, 12};
constexpr BoxLayout kConfirmBox{8, 18, 8, 17, 9, 11, 12};

// What a box changes and gives back on closing.
struct OpenBox {
    Buffer saved;
    int top = 0, bottom = 0;
    int column = 1, row = 1;
    int textColor = 7, backColor = 0;
};

// A line as the box shows it: at most 32 characters, ending at a zero byte like the C
// string it stands for; line breaks would move the console cursor out of the panel.
std::string boxLine(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '\0' || out.size() == kLineWidth) break;
        out += (c == '\n' || c == '\r') ? ' ' : c;
    }
    return out;
}

bool openBox(OpenBox& box, const BoxLayout& layout) {
    bool hadMouse = mouseActive;
    mouseHide();
    box.saved = obtainBuffer(kRegionBytes);
    if (!box.saved || !saveRegion(kPanelLeft, layout.top, 61, layout.bottom, box.saved.get())) {
        box.saved.reset();
        if (hadMouse) mouseShow();  // nothing was shown: leave the pointer as it was
        return false;
    }
    box.top = layout.top;
    box.bottom = layout.bottom;
    box.column = cursorColumn();
    box.row = cursorRow();
    box.textColor = currentTextColor();
    box.backColor = currentBackColor();
    return true;
}

void drawBox(const BoxLayout& layout, std::string_view title, std::string_view line2,
             std::string_view line3) {
    setTextColor(0);
    setTextBackground(0);
    const std::string shadow(37, ' ');
    for (int r = layout.shadowTop; r <= layout.panelBottom; ++r) {
        gotoXY(kPanelLeft + 1, r);
        consolePrint("%s", shadow.c_str());
    }
    gotoXY(kPanelLeft + 2, layout.panelBottom + 1);
    consolePrint("%s", shadow.c_str() + 1);

    setTextBackground(colourNumber(PcColour::red));
    for (int r = layout.panelTop; r <= layout.panelBottom; ++r) {
        gotoXY(kPanelLeft, r);
        const std::string row = r == layout.panelTop      ? frameTop(kDoubleFrame, kPanelInside)
                                : r == layout.panelBottom ? frameBottom(kDoubleFrame, kPanelInside)
                                                          : frameSide(kDoubleFrame, kPanelInside);
        consolePrint("%s", row.c_str());
    }
    const int rows[3] = {layout.panelTop, layout.line2Row, layout.line3Row};
    const std::string_view lines[3] = {title, line2, line3};
    for (int i = 0; i < 3; ++i) {
        gotoXY(kPanelLeft + 2, rows[i]);
        consolePrint("%s", boxLine(lines[i]).c_str());
    }
}

void closeBox(OpenBox& box) {
    mouseHide();
    restoreRegion(kPanelLeft, box.top, 61, box.bottom, box.saved.get());
    box.saved.reset();
    setTextColor(box.textColor);
    setTextBackground(box.backColor);
    gotoXY(box.column, box.row);
    mouseShow();
}

void drawFocus(bool onSi) {
    PointerHidden hidden;
    drawFocusMarks(kConfirmButtons, onSi ? 0 : 1);
    gotoXY(onSi ? 31 : 49, 15);
}

}  // namespace

void showMessage(std::string_view title, std::string_view line2, std::string_view line3) {
    OpenBox box;
    if (!openBox(box, kMessageBox)) return;
    drawBox(kMessageBox, title, line2, line3);
    drawPushButton(kOkButton);
    gotoXY(40, 14);
    mouseShow();
    ClickDetector mouse;
    for (;;) {
        if (keyPressed()) {
            KeyCode k = readKey();
            if (k == key::enter || k == key::space || k == 'o') k = key::esc;
            if (k == key::esc) break;
        }
        int column, row;
        if (mouse.poll(column, row) && kOkButton.contains(column, row)) {
            if (trackPress(kOkButton, kButtonPressedMs)) break;
            mouse.previous = 0;
        }
    }
    closeBox(box);
}

Answer askConfirm(std::string_view title, std::string_view line2, std::string_view line3) {
    OpenBox box;
    if (!openBox(box, kConfirmBox)) return Answer::notShown;
    drawBox(kConfirmBox, title, line2, line3);
    for (const PushButton& b : kConfirmButtons) drawPushButton(b);
    mouseShow();
    mouseMoveTo(34, 14);
    bool onSi = true;
    drawFocus(onSi);
    Answer result = Answer::notShown;  // until the user answers
    ClickDetector mouse;
    while (result == Answer::notShown) {
        if (keyPressed()) {
            KeyCode k = readKey();
            if (k == key::left || k == key::right || k == key::tab) {
                onSi = k == key::left || (k == key::tab && !onSi);
                drawFocus(onSi);
            } else if (k == key::enter) {
                result = onSi ? Answer::yes : Answer::no;
                continue;
            }
        }
        int column, row;
        if (!mouse.poll(column, row)) continue;
        for (int i = 0; i < 2; ++i) {
            const PushButton& b = kConfirmButtons[static_cast<std::size_t>(i)];
            if (!b.contains(column, row)) continue;
            if (trackPress(b, kButtonPressedMs))
                result = i == 0 ? Answer::yes : Answer::no;
            else
                drawFocus(onSi);
            mouse.previous = 0;
        }
    }
    closeBox(box);
    return result;
}

namespace {

// Echo keeps each cell's colours; the bytes that the console reads as line controls
// (or as the end of the text) go straight into the cell instead.
void echoCell(int column, int row, uint8_t ch) {
    if (ch == '\0' || ch == '\n' || ch == '\r') {
        videoMemory().cells[row - 1][column - 1].ch = ch;
        return;
    }
    gotoXY(column, row);
    const char text[2] = {static_cast<char>(ch), '\0'};
    plainPrint("%s", text);
}

uint8_t cellChar(int column, int row) {
    return static_cast<uint8_t>(charAt(column, row));
}

}  // namespace

char* editLine(int column, int row, char* buffer, int length) {
    if (column + length >= kScreenColumns || column < 1 || row < 1 || row > kScreenRows ||
        length < 0)
        return nullptr;
    const int first = column;
    const int last = column + length - 1;  // the field's last cell
    int cursor = first;
    gotoXY(cursor, row);
    // A one-line field takes a paste's first line only: from its first line end to the end
    // of that paste, pasted keys are passed over; a line end never ends the field.
    bool restOfPaste = false;
    for (;;) {
        KeyCode k = readKey();
        if (lastKeyPasted()) {
            if (lastKeyBeginsPaste()) restOfPaste = false;
            if (k == key::enter) restOfPaste = true;
            if (restOfPaste) continue;
        } else {
            restOfPaste = false;
        }
        if (k >= 32 && k <= 255) {
            if (cursor <= last && cellChar(last, row) == ' ') {
                for (int c = last; c > cursor; --c) echoCell(c, row, cellChar(c - 1, row));
                echoCell(cursor, row, static_cast<uint8_t>(k));
                ++cursor;
            }
        } else if (k == key::backspace) {
            if (cursor > first) {
                for (int c = cursor - 1; c < last; ++c) echoCell(c, row, cellChar(c + 1, row));
                echoCell(last, row, ' ');
                --cursor;
            }
        } else if (k == key::del) {
            if (cursor <= last) {
                for (int c = cursor; c < last; ++c) echoCell(c, row, cellChar(c + 1, row));
                echoCell(last, row, ' ');
            }
        } else if (k == key::left) {
            if (cursor > first) --cursor;
        } else if (k == key::right) {
            if (cursor <= last) ++cursor;
        } else if (k == key::esc) {
            gotoXY(cursor, row);
            return nullptr;
        } else if (k == key::enter) {
            for (int i = 0; i < length; ++i) buffer[i] = static_cast<char>(charAt(first + i, row));
            buffer[length] = '\0';
            gotoXY(cursor, row);
            return buffer;
        }
        gotoXY(cursor, row);
    }
}
