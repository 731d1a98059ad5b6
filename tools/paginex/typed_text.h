// Text typed on paginex's command line, for matching against the pages.
#pragma once

#include <string>
#include <string_view>

// The typed text (in the locale's encoding) in code page 437, each letter the code page
// lacks as its nearest form. Bytes the locale cannot decode are read as UTF-8.
std::string typedToCp437(std::string_view typed);
