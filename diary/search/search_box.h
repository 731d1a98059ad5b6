// The box that asks for the text to search and shows the search's progress, in the
// style of the dialogs (a red panel with a black shadow over columns 23-61, rows 9-17).
#pragma once

#include <cstdint>
#include <string>

#include "store/diary/store_search.h"

// When a search shows its progress and looks for Esc. A store up to a century is searched
// from the page cache faster than the eye follows, so it shows nothing and reads no key;
// a larger one, or any search still running after quietMs (the first read of a store
// from a slow or cold disk can take seconds), shows the pages read and answers Esc,
// looking at the keyboard at most every pollMs (each look at an idle terminal can nap a
// few milliseconds).
struct SearchPacing {
    int64_t quietPages = 36500;
    int pollMs = 50;
    int quietMs = 300;
};

enum class BoxOutcome { found, cancelled, noMemory };

struct SearchRequest {
    std::string text;  // what the user typed, blanks around it dropped (CP437)
    StoreSearch found;
};

// Asks for a text and searches the store in directory for it, with the retry dialog on a
// failure; the box is gone again when this returns. found: the search ran to its end
// (its hits may be none); cancelled: Esc on the field or during the search, or a failure
// the user did not retry.
BoxOutcome runSearchBox(SearchRequest& request, const char* directory = "ARKIV",
                        const SearchPacing& pacing = {});
