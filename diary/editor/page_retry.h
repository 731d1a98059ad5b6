// A page's load and save as the editor makes them: the store's one attempt, repeated
// while the user answers SI to the retry dialog.
#pragma once

#include <string_view>

#include "store/diary/page_store.h"

namespace diary {

// As tryLoadRecord; found.unreadable tells whether a stored page could not be read.
int loadRecord(std::string_view key, PageRecord& record, PageFound& found);
// As trySaveRecord; failed only once the user gave up.
SaveOutcome saveRecord(std::string_view key, const PageRecord& record,
                       const PageVersion* expected = nullptr,
                       KeepReplaced keep = KeepReplaced::yes);

}  // namespace diary
