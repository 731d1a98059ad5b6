#pragma once

// The address book: browse, add, change, delete, search; saved on leaving when changed.
void runAddressBook();
