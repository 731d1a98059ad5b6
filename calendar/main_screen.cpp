/*
 * Keeps the tables of the main screen's push buttons and focus elements, and draws, hit-tests and
 * animates from them. The focus ring copies each button's place and command from the button table,
 * so a button's picture and its hot spot cannot drift apart. A press is first resolved to an
 * element or area by mainHotSpot; the press functions then play the button and finish by redrawing
 * the focus. Which element has the focus is read from calendarState.screen, shared with the
 * command code.
 */
#include "calendar/main_screen.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "calendar/screen_text.h"
#include "platform/console.h"
#include "screen/button_ring.h"
#include "screen/draw.h"
#include "screen/frame.h"
#include "screen/glyphs.h"
#include "screen/pointer_guard.h"

// The member initialisers supply the values: focus on index 1, the Vista button, and the help
// panel at its first line.
void resetMainScreenState() {
    calendarState.screen = MainScreenState{};
}

namespace {

using enum PcColour;

constexpr int kAfterPressMs = 100;  // after the pressed look, before the normal one

// Labels light grey; the marks black on the label's colour; the cursor after the first cell.
constexpr RingButton mainButtonAt(std::string_view label, int column, int row, PcColour background,
                                  PcColour surface, KeyCode command) {
    return {PushButton{label, column, row, lightGrey, background, surface, black}, command,
            column + 1};
}
// Indexed by the value of MainButton, so the entries must stay in the enum's order: diario is 6
// and finds the last one.
constexpr std::array<RingButton, 7> kButtons = {{
    mainButtonAt(" Vista ", 5, 4, magenta, lightGrey, key::altM),
    mainButtonAt(" Vai a ", 44, 18, red, green, key::f7),
    mainButtonAt(" Salva ", 55, 18, red, green, key::f2),
    mainButtonAt(" Reset ", 66, 18, red, green, key::f3),
    mainButtonAt(" Rubrica ", 3, 24, red, green, key::f10),
    mainButtonAt("         ", 16, 24, red, green, key::enter),  // Enter on it stays Enter: nothing
    mainButtonAt(" Diario  ", 29, 24, red, green, key::f6),
}};
// A key holds the pressed look a little longer than a click.
constexpr ButtonRing kButtonRing{kButtons, {kButtonPressedMs + kAfterPressMs, kButtonPressedMs, 0}};

constexpr MainElement buttonElement(MainButton b) {
    const RingButton& r = kButtons[static_cast<size_t>(b)];
    return MainElement{
        MainSpot::button, r.face.label, r.face.column, r.face.row, r.cursorColumn, r.command, b};
}
constexpr MainElement element(MainSpot kind, std::string_view label, int column, int row,
                              int cursorColumn, KeyCode command) {
    return MainElement{kind, label, column, row, cursorColumn, command, MainButton::blank};
}

// focusIndex counts along this order. closeBox() relies on the close box being first, and the
// starting focus of 1 on Vista being second.
constexpr std::array<MainElement, kFocusCount> kRing = {{
    element(MainSpot::closeBox, "[■]"_cp, 1, 1, 2, key::esc),
    buttonElement(MainButton::vista),
    element(MainSpot::arrow, "+", 15, 4, 15, key::ctrlW),
    element(MainSpot::arrow, "-", 25, 4, 25, key::ctrlQ),
    element(MainSpot::arrow, "+", 31, 4, 31, key::ctrlX),
    element(MainSpot::arrow, "-", 36, 4, 36, key::ctrlZ),
    element(MainSpot::scrollUp, "↑"_cp, kScrollColumn, 5, kScrollColumn, key::pgUp),
    element(MainSpot::scrollDown, "↓"_cp, kScrollColumn, 15, kScrollColumn, key::pgDn),
    buttonElement(MainButton::vaiA),
    buttonElement(MainButton::salva),
    buttonElement(MainButton::reset),
    buttonElement(MainButton::rubrica),
    buttonElement(MainButton::blank),
    buttonElement(MainButton::diario),
}};

const MainElement& closeBox() {
    return kRing[0];
}

// The label's size serves as its width, which needs one byte per cell, hence the _cp literals.
// Vista, 7 characters from column 5, answers to columns 5-11.
bool onElement(const MainElement& e, int column, int row) {
    return row == e.row && column >= e.column &&
           column < e.column + static_cast<int>(e.label.size());
}

}  // namespace

const PushButton& mainButton(MainButton button) {
    return kButtons[static_cast<size_t>(button)].face;
}

// The index is not checked: callers keep it within 0-13, as moveFocus does by wrapping.
const MainElement& focusElement(int focusIndex) {
    return kRing[static_cast<size_t>(focusIndex)];
}

MainHit mainHotSpot(int column, int row, bool dragging) {
    for (const MainElement& e : kRing) {
        if (!onElement(e, column, row)) continue;
        // Leaves the ring search without a hit; the blank button's cells lie outside grid and
        // track, so the result is none.
        if (e.kind == MainSpot::button && e.button == MainButton::blank) break;
        return MainHit{e.kind, &e};
    }
    if (row >= kGridTop && row <= kGridBottom && column >= kGridLeft && column <= kGridRight)
        return MainHit{MainSpot::grid, nullptr};
    // During a drag the pointer may stray two columns either way, 71-75 instead of 73 alone.
    bool onTrack = column == kScrollColumn ||
                   (dragging && column >= kScrollColumn - 2 && column <= kScrollColumn + 2);
    if (row >= kTrackTop && row <= kTrackBottom && onTrack)
        return MainHit{MainSpot::scrollTrack, nullptr};
    return MainHit{};
}

void drawClock() {
    int hour, minute, second, hundredths;
    getSystemTime(hour, minute, second, hundredths);
    putStringAt(66, 24, format("%02d:%02d:%02d", hour, minute, second), black, green);
}

void drawInputBox() {
    drawFrame(kInputBoxLeft, kInputBoxTop, kInputBoxInside, 2, kSingleFrame, lightGrey, black);
    putStringAt(kInputBoxLeft + 1, kInputFirstRow, "\\>", lightGrey, black);
}

void drawFocus() {
    const MainElement& focused = focusElement(calendarState.screen.focusIndex);
    // -1 stands for no button when the focus is on another kind of element.
    drawFocusRing(kButtonRing,
                  focused.kind == MainSpot::button ? static_cast<int>(focused.button) : -1);
    // Placed last, so that the drawing above cannot leave the text cursor elsewhere.
    gotoXY(focused.cursorColumn, focused.row);
}

void drawCloseBox() {
    putStringAt(closeBox().column, closeBox().row, closeBox().label, blue, green);
}

void drawCloseBoxPressed() {
    // Same three cells as the label, so each look fully covers the other.
    putStringAt(closeBox().column, closeBox().row, "[ ]", blue, green);
    delayMs(kButtonPressedMs);
}

void pressCloseBox() {
    PointerHidden hidden;
    drawCloseBoxPressed();
    // Adds to the hold already made inside drawCloseBoxPressed.
    delayMs(kAfterPressMs);
    drawCloseBox();
}

void drawMainButton(MainButton button) {
    drawPushButton(mainButton(button));
}

void drawMainButtonPressed(MainButton button) {
    drawPushButtonPressed(mainButton(button));
    delayMs(kButtonPressedMs);
}

void pressMainButton(MainButton button) {
    PointerHidden hidden;
    pressWithKey(kButtonRing, static_cast<int>(button));
    drawFocus();
}

int trackMainButton(MainButton button) {
    setCursorShape(CursorShape::hidden);
    bool clicked = pressWithMouse(kButtonRing, static_cast<int>(button));
    {
        // The pointer is hidden for the focus redraw alone, not while the button is tracked.
        PointerHidden hidden;
        drawFocus();
    }
    setCursorShape(CursorShape::normal);
    return clicked ? 1 : 0;
}
