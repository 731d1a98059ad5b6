// The text block of one address-book entry, as elentex writes it.
#pragma once

#include <string>

struct AddressRecord;

// The twelve lines of an entry, CP437, each ending in "\n" (a text file's line end).
std::string recordBlock(const AddressRecord& record);
// Text-mode output: every line feed becomes CR LF.
std::string dosText(const std::string& text);
