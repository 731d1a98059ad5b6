// What one run did and said: the counts of its summary line and a line per conflict or
// refused item (CP437 texts, printed in the terminal's encoding at the end).
#pragma once

#include <string>
#include <vector>

struct SyncReport {
    int sent = 0, received = 0, deleted = 0, conflicts = 0;
    std::vector<std::string> lines;
    bool incomplete = false;  // something could not be done: status 1

    void note(std::string line) { lines.push_back(std::move(line)); }
    void refuse(std::string line) {
        lines.push_back(std::move(line));
        incomplete = true;
    }
};

// What a run works on.
struct SyncRun {
    std::string folder;       // absolute
    std::string shownFolder;  // as the user typed it (CP437 for messages)
    std::string stateName;    // in ARKIV
    bool journal = false;     // diary items as VJOURNAL instead of VEVENT
};
