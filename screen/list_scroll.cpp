/*
 * Pure arithmetic on a ListPosition, with no state kept between calls. Keys move the selection and
 * drag the view after it, through movedByKey and selectedAt; the wheel and the marks move the view
 * and drag the selection, through markAt, mouseScrollLines and scrolledBy. Both paths clamp, so
 * callers may ask for a target beyond either end.
 */
#include "screen/list_scroll.h"

#include <algorithm>

#include "screen/input.h"

namespace {

// A list shorter than its window gives 0, which also keeps the clamp's bounds in order.
int lastTop(int count, int shown) {
    return std::max(0, count - shown);
}

}  // namespace

ListPosition scrolledBy(ListPosition p, int count, int shown, int lines) {
    p.top = std::clamp(p.top + lines, 0, lastTop(count, shown));
    // Count 10, shown 4 and top 6 give 9; an empty list would give -1, so the outer max lifts it
    // to top.
    const int lastShown = std::max(p.top, std::min(count, p.top + shown) - 1);
    p.selected = std::clamp(p.selected, p.top, lastShown);
    return p;
}

ListPosition selectedAt(ListPosition p, int count, int shown, int i) {
    p.selected = std::clamp(i, 0, std::max(0, count - 1));
    if (p.selected < p.top) p.top = p.selected;
    if (p.selected >= p.top + shown) p.top = p.selected - shown + 1;
    return p;
}

bool movedByKey(ListPosition& p, int count, int shown, int k) {
    int to = 0;
    switch (k) {
        case key::up:
            to = p.selected - 1;
            break;
        case key::down:
            to = p.selected + 1;
            break;
        case key::pgUp:
            to = p.selected - shown;
            break;
        case key::pgDn:
            to = p.selected + shown;
            break;
        case key::home:
            to = 0;
            break;
        case key::end:
            to = count - 1;
            break;
        default:
            return false;
    }
    p = selectedAt(p, count, shown, to);
    return true;
}

ScrollMark markAt(ListPosition p, int count, int shown, int markColumn, int firstRow, int column,
                  int row) {
    if (column != markColumn) return ScrollMark::none;
    if (row == firstRow && p.top > 0) return ScrollMark::up;
    if (row == firstRow + shown - 1 && p.top + shown < count) return ScrollMark::down;
    return ScrollMark::none;
}

int mouseScrollLines(int wheelSteps, ScrollMark clickedMark) {
    int lines = wheelSteps * kWheelLines;
    if (clickedMark == ScrollMark::up) --lines;
    if (clickedMark == ScrollMark::down) ++lines;
    return lines;
}
