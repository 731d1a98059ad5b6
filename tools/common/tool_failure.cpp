/*
 * Ends a tool with the system's error text and remembers whether the file layer reported a
 * hardware fault.
 */
#include "tools/common/tool_failure.h"

#include <cstdint>
#include <cstdlib>

#include "errors/error_texts.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"

namespace {

bool gHardwareFault = false;

void noteHardwareFault(uint16_t, uint16_t) {
    // Nothing clears the flag, so one fault counts for the rest of the run.
    gHardwareFault = true;
}

}  // namespace

std::string shownName(const std::string& name) {
    return terminalIsUtf8() ? cp437::fromUtf8(name) : name;
}

void failWith(const std::string& name, int number) {
    reportError(shownName(name).c_str(), number);
    std::exit(1);
}

void noteHardwareFaults() {
    setCriticalErrorHook(noteHardwareFault);
}

bool hardwareFaultSeen() {
    return gHardwareFault;
}
