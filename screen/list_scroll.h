// A list shown some lines at a time (the search results, the help panel, the versions and
// deleted-entries windows): where it stands after a key, a turn of the wheel or a click on
// its scroll marks. Pure: each window draws the position it is given.
#pragma once

// Lines one step of the wheel scrolls.
inline constexpr int kWheelLines = 3;

struct ListPosition {
    int top = 0;       // the line shown first
    int selected = 0;  // the selected line, always a shown one (unused without a selection)
    bool operator==(const ListPosition&) const = default;
};

// The position after the view scrolled by `lines` (negative up) within a list of count
// lines shown `shown` at a time; a selection scrolled out of view moves to the nearest
// shown line.
ListPosition scrolledBy(ListPosition p, int count, int shown, int lines);
// The position with line i selected (kept within the list), scrolled the fewest lines that
// show it.
ListPosition selectedAt(ListPosition p, int count, int shown, int i);

// The position after a list key: Up and Down a line, PgUp and PgDn a page, Home and End
// the first and last line. False, p unchanged, for any other key.
bool movedByKey(ListPosition& p, int count, int shown, int k);

// The scroll marks of a list whose first shown line is on firstRow, drawn in markColumn:
// the up mark on the first line, the down mark on the last; each counts only while lines
// lie that way.
enum class ScrollMark { none, up, down };
ScrollMark markAt(ListPosition p, int count, int shown, int markColumn, int firstRow, int column,
                  int row);
// The lines a mouse pass scrolls: the wheel's steps, and a click on a mark.
int mouseScrollLines(int wheelSteps, ScrollMark clickedMark);
