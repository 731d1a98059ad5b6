// Search: the entry form takes the values to look for, the book is scanned once, and a
// search mode steps through the entries that agree with every filled-in field.
#pragma once

#include <string_view>
#include <vector>

#include "store/book/address_record.h"

// The position shown last (>= 1), 0 when nothing matched, -1 when cancelled or not started.
int searchBook();
bool isBlank(std::string_view text);
// Positions of the entries that agree with every non-blank field of the pattern.
std::vector<int> findMatches(const AddressRecord& pattern);
