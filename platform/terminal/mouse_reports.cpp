// Mouse reports as button states: the terminal reports events, the program polls a state,
// so the decoder keeps the buttons down and queues each change.
#include <algorithm>
#include <charconv>

#include "platform/console.h"
#include "platform/terminal/input_decoder.h"

namespace terminal {
namespace {

// A press of a button that is down already: the terminal lost its release. The release
// comes first, where the new press is, so that the press is a click again.
int pressAgain(InputState& s, int column, int row, int buttons, int bit) {
    if (buttons & bit) {
        buttons &= ~bit;
        mouseEvent(s, column, row, buttons);
    }
    return buttons | bit;
}

bool readNumber(std::string_view& text, int& value) {
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{}) return false;
    text.remove_prefix(static_cast<size_t>(end - text.data()));
    return true;
}

// Wheel reports come as presses of buttons 4 and 5 (64 and 65), never released; a
// terminal that shows only the size notice has nothing to scroll.
void wheelEvent(InputState& s, int button) {
    constexpr int kLargestWheel = 1000;
    if (s.tooSmall || (button & 128) || (button & 3) > 1) return;  // extra buttons
    s.wheel = std::clamp(s.wheel + ((button & 3) == 0 ? -1 : 1), -kLargestWheel, kLargestWheel);
}

}  // namespace

void mouseEvent(InputState& s, int column, int row, int buttons) {
    // Beyond the picture, in a terminal larger than 80 x 25, there is nothing to press;
    // a drag or a release there still counts.
    if (column > kScreenColumns || row > kScreenRows) buttons &= s.mouse.back().buttons;
    column = std::clamp(column, 1, kScreenColumns);
    row = std::clamp(row, 1, kScreenRows);
    MouseReport& last = s.mouse.back();
    if (s.tooSmall) {
        // The user sees only the notice: a press on it reaches no hidden hot spot, while a
        // release still ends a press made before the window shrank.
        buttons &= last.buttons;
        column = last.column;
        row = last.row;
    }
    if (last.buttons == buttons || s.mouse.size() >= kLongestMouseQueue) {
        // Moves with the same buttons count as one; only button changes queue up.
        last = MouseReport{column, row, buttons};
        return;
    }
    s.mouse.push_back(MouseReport{column, row, buttons});
}

// SGR report: "<b;x;y" then M (press or drag) or m (release).
void sgrMouseReport(InputState& s, std::string_view parameters, char final) {
    int b = 0, x = 0, y = 0;
    if (parameters.empty() || parameters[0] != '<') return;
    parameters.remove_prefix(1);
    if (!readNumber(parameters, b) || parameters.empty() || parameters[0] != ';') return;
    parameters.remove_prefix(1);
    if (!readNumber(parameters, x) || parameters.empty() || parameters[0] != ';') return;
    parameters.remove_prefix(1);
    if (!readNumber(parameters, y)) return;
    if (b & (64 | 128)) {
        // The wheel, or an extra button such as back and forward.
        if (final == 'M' && !(b & 32)) wheelEvent(s, b);
        return;
    }
    int buttons = s.mouse.back().buttons;
    int bit = (b & 3) == 0 ? 1 : (b & 3) == 2 ? 2 : 0;
    if (!(b & 32)) {
        if (final == 'M') buttons = pressAgain(s, x, y, buttons, bit);
        if (final == 'm') buttons &= ~bit;
    }
    mouseEvent(s, x, y, buttons);
}

// X10 report: three values after "\e[M" (each sent as 32 + value); button 3 is a release.
void x10MouseReport(InputState& s, int button, int column, int row) {
    if (button & (64 | 128)) {
        if (!(button & 32)) wheelEvent(s, button);
        return;
    }
    int buttons = s.mouse.back().buttons;
    int low = button & 3;
    if (!(button & 32)) {
        if (low == 3)
            buttons = 0;
        else
            buttons = pressAgain(s, column, row, buttons, low == 0 ? 1 : low == 2 ? 2 : 0);
    }
    mouseEvent(s, column, row, buttons);
}

int takeWheel(InputState& s) {
    int steps = s.wheel;
    s.wheel = 0;
    return steps;
}

MouseReport takeMouse(InputState& s) {
    if (s.mouse.size() > 1) s.mouse.pop_front();
    return s.mouse.front();
}

}  // namespace terminal
