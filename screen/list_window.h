// The input of a boxed list window (the versions of a page, the deleted entries): the wheel
// and the scroll marks scroll it, a click selects a line and a second click takes it, a
// click outside the box closes it, and the list keys move the selection.
#pragma once

#include "screen/input_poll.h"
#include "screen/list_scroll.h"

struct ListBox {
    int left, top, inside, rows;  // the frame's corner, its inner width, the lines shown
    constexpr int right() const { return left + inside + 1; }
    constexpr int bottom() const { return top + rows + 1; }
    constexpr int firstRow() const { return top + 1; }
};

// One pass of the window's loop over a list of count lines: the key left for the window to
// act on (Enter for a click on the selected line, Esc for a click outside the box, any key
// the list did not take), 0 when none. moved: view changed and the list is to be drawn.
KeyCode pollListWindow(InputPoll& input, const ListBox& box, ListPosition& view, int count,
                       bool& moved);
