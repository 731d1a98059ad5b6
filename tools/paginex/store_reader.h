// paginex's side of the diary store: the store's files opened so that nothing can make
// them block. They are read through the store's own readers. No screen code.
#pragma once

#include <string_view>

#include "platform/dosfs.h"

// A store file that exists and is a regular file (stat only: nothing is opened).
bool isRegularFile(std::string_view name);

// A store file open for reading.
struct SourceFile {
    DosFile file;
    // The file layer opens it without waiting (a FIFO in its place cannot block) and only
    // when it is a regular file: 0, or -1.
    int open(std::string_view name) { return file.open(name, FileMode::readBinary); }
    int fd() { return file.isOpen() ? fileno(file.handle()) : -1; }
};
