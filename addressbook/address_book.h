#pragma once

// The address book: browse, add, change, delete, search; saved on leaving when changed.
void runAddressBook();

// On a way out that cuts a visit short (a closed terminal, an end signal): the visit's
// changes are saved as leaving would save them, with no question asked. Nothing when no
// visit is under way or it changed nothing.
void saveBookOnEnd();
