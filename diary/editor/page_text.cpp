// The page as plain text, for the printer and for exported files.
#include "diary/editor/page_text.h"

#include <array>
#include <string>

#include "diary/editor/editor_state.h"
#include "diary/editor/page_io.h"
#include "errors/error_state.h"
#include "platform/console.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "screen/ask_retry.h"

namespace {

// The retry dialog knows the printer by its lower-case name.
std::string failedName(std::string_view target) {
    return isPrinterName(target) ? std::string("lpt1") : std::string(target);
}

// Ends an attempt whose write failed: the target's name and the write error.
int writeFailed(DosFile& file, std::string_view target) {
    int hostError = lastDosError();
    file.close();
    // A critical error keeps the number the file layer gave it; the hook has the rest.
    return recordFileFailure(failedName(target),
                             errorState.hardError && hostError ? hostError : kDosWriteError);
}

bool wrote(DosFile& file, std::string_view text) {
    return file.writeText(text) == 0 && !errorState.hardError && !file.error();
}

}  // namespace

int tryWritePageAsText(std::string_view target, std::string_view title, bool exclusive) {
    clearErrorState();
    bool printer = isPrinterName(target);
    FileMode mode = exclusive && !printer ? FileMode::createExclusive : FileMode::writeText;
    DosFile file;
    // Typed names are CP437 in the cells; the host wants its own encoding.
    if (file.open(cp437::toUtf8(target), mode) != 0 || errorState.hardError) {
        int number = lastDosError();
        file.close();
        return recordFileFailure(failedName(target), number);
    }
    if (!wrote(file, title) || !wrote(file, "\r\n\r\n")) return writeFailed(file, target);
    for (int row = kPageFirstRow; row <= kPageLastRow; ++row) {
        std::array<uint8_t, kPageColumns * 2> cells{};
        saveRegion(1, row, kPageColumns, row, cells.data());
        std::string line;
        int last = 0;
        for (int c = 1; c <= kPageColumns; ++c)
            if (cells[(c - 1) * 2] != ' ') last = c;
        for (int c = 1; c <= last; ++c) line += static_cast<char>(cells[(c - 1) * 2]);
        line += "\r\n";
        if (!wrote(file, line)) return writeFailed(file, target);
    }
    // The form feed and the close are checked too: a page the printer or the disk did
    // not take is not reported as done.
    if (printer && !wrote(file, "\x0C")) return writeFailed(file, target);
    if (file.close() != 0 || errorState.hardError) {
        int hostError = lastDosError();
        return recordFileFailure(failedName(target),
                                 errorState.hardError && hostError ? hostError : kDosWriteError);
    }
    return 0;
}

int writePageAsTextTo(std::string_view target, std::string_view title, bool exclusive) {
    for (;;) {
        if (tryWritePageAsText(target, title, exclusive) == 0) return 0;
        if (exclusive && !errorState.hardError && errorState.errorNumber == kDosFileExists)
            return kTargetExists;
        if (!askRetry()) return -1;
    }
}

int writePageAsText(std::string_view target, std::string_view title) {
    return writePageAsTextTo(target, title, false);
}
