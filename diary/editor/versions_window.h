// F7: "Versioni precedenti", the day's earlier versions kept in the page history, newest
// first. Enter puts the chosen one on the page as a modified page (nothing is written
// until the user saves); Del takes one out of the history for good, after asking.
#pragma once

#include "screen/input.h"

void showPageVersions();

// The list's place: which row is chosen and which is the first shown.
struct VersionListView {
    int count = 0;
    int rows = 16;  // shown at once
    int selected = 0;
    int top = 0;
};
// Chooses row `to` (kept inside the list) and scrolls so that it is shown.
void selectVersion(VersionListView& view, int to);
// The move of a key (arrows, PgUp/PgDn, Home/End): true when k is one of them.
bool moveVersionSelection(VersionListView& view, KeyCode k);
