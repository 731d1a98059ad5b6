// F7 in the browse screen: the entries that saves took out of the book or changed, newest
// first. Enter puts the chosen one back as an addition (the 255 limit holds, and an entry
// the book already holds is not added twice).
#pragma once

// Returns the position of the entry put back, or 0 when none was.
int showDeletedEntries();
