/*
 * Holds the test seams as process-wide state: a list of pending faults and the hooks for calls,
 * printer and free space. File operations ask injectedFault before they act; it gives the errno of
 * the first fault in the list that applies, or 0 to go ahead.
 */
#include "platform/file_fault.h"

#include <strings.h>

#include <vector>

namespace {

std::vector<FileFault> gFaults;
PrinterHooks gPrinter{nullptr, nullptr};
FreeSpaceHook gFreeSpace = nullptr;
FileCallHook gCallHook = nullptr;

bool containsNoCase(std::string_view hay, std::string_view needle) {
    if (needle.empty()) return true;
    if (needle.size() > hay.size()) return false;
    for (size_t i = 0; i + needle.size() <= hay.size(); ++i)
        if (strncasecmp(hay.data() + i, needle.data(), needle.size()) == 0) return true;
    return false;
}

}  // namespace

int injectedFault(FileOp op, std::string_view name, std::size_t length, FaultStart start,
                  void* context) {
    // Writes, truncations and renames tell the watcher themselves, with what they change.
    if (gCallHook && op != FileOp::write && op != FileOp::truncate && op != FileOp::rename)
        gCallHook(FileCall{op, name, {}, -1, nullptr, 0});
    for (auto it = gFaults.begin(); it != gFaults.end(); ++it) {
        if (it->op != op || !containsNoCase(name, it->nameContains)) continue;
        // With offset 600, a call of 128 bytes at 512 covers 512 to 639 and is hit, one at 640 is
        // not. Without a start function, or when it gives a negative position, the fault does not
        // apply.
        if (it->offset >= 0) {
            int64_t at = start ? start(context) : -1;
            if (at < 0 || it->offset < at || it->offset >= at + static_cast<int64_t>(length))
                continue;
        }
        // A skipped fault lets the search go on, so a later one may still hit this call.
        if (it->skip > 0) {
            --it->skip;
            continue;
        }
        // Copied out first because erase destroys the fault; a times of -1 is not counted down.
        int err = it->hostErrno;
        if (it->times > 0 && --it->times == 0) gFaults.erase(it);
        return err;
    }
    return 0;
}

void injectFileFault(const FileFault& fault) {
    gFaults.push_back(fault);
}
void clearFileFaults() {
    gFaults.clear();
}
void setFileCallHook(FileCallHook hook) {
    gCallHook = hook;
}
bool fileCallsWatched() {
    return gCallHook != nullptr;
}
void noteFileCall(const FileCall& call) {
    if (gCallHook) gCallHook(call);
}
void setPrinterHooks(const PrinterHooks& hooks) {
    gPrinter = hooks;
}
const PrinterHooks& printerHooks() {
    return gPrinter;
}
void setFreeSpaceHook(FreeSpaceHook hook) {
    gFreeSpace = hook;
}
FreeSpaceHook freeSpaceHook() {
    return gFreeSpace;
}
