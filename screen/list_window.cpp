/*
 * Turns one pass of mouse and keyboard input into a new list position or a key for the caller. The
 * mouse goes first: scrolling, then a click on a line or outside the box. The keyboard is polled
 * only if the click has not already returned a key.
 */
#include "screen/list_window.h"

KeyCode pollListWindow(InputPoll& input, const ListBox& box, ListPosition& view, int count,
                       bool& moved) {
    moved = false;
    const bool clicked = input.pollMouse();
    const int column = input.column, row = input.row;
    const ScrollMark mark =
        clicked ? markAt(view, count, box.rows, box.right(), box.firstRow(), column, row)
                : ScrollMark::none;
    if (const int lines = mouseScrollLines(input.wheel, mark); lines != 0) {
        view = scrolledBy(view, count, box.rows, lines);
        moved = true;
    }
    if (clicked && mark == ScrollMark::none) {
        // Uses view as this pass's wheel has already scrolled it; the test index < count turns
        // down the blank rows below a short list.
        const int index = view.top + row - box.firstRow();
        const bool onList = column > box.left && column < box.right() && row >= box.firstRow() &&
                            row < box.firstRow() + box.rows && index < count;
        if (onList && index == view.selected) return key::enter;  // the chosen line taken
        if (onList) {
            view = selectedAt(view, count, box.rows, index);
            moved = true;
        } else if (column < box.left || column > box.right() || row < box.top ||
                   row > box.bottom()) {
            return key::esc;  // outside the box
        }
    }
    const KeyCode k = input.pollKey();
    if (movedByKey(view, count, box.rows, k)) {
        moved = true;
        return 0;
    }
    return k;
}
