// F7: "Versioni precedenti", the day's earlier versions kept in the page history, newest
// first. Enter puts the chosen one on the page as a modified page (nothing is written
// until the user saves); Del takes one out of the history for good, after asking.
#pragma once

void showPageVersions();
