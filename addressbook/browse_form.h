// The browse form of the address book: its frame and labels, and one entry shown in it.
// The browse screen and the search mode both draw it.
#pragma once

// Puts the entry at that position into the browse form (" ???" when the book is empty).
void showRecord(int position);
// The frame, title and labels of the browse form, rows 1 to 17, in the current colours.
void printBrowseForm();
