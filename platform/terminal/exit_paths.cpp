#include "platform/terminal/exit_paths.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

namespace terminal {
namespace {

volatile sig_atomic_t gInterrupt = 0;
volatile sig_atomic_t gEndSignal = 0;
volatile sig_atomic_t gTaken = 0;

struct termios gSavedModes;
bool gHaveSavedModes = false;
std::array<char, 256> gRestore{};
size_t gRestoreLength = 0;

void writeRestore() {
    if (gRestoreLength > 0) {
        ssize_t ignored = write(STDOUT_FILENO, gRestore.data(), gRestoreLength);
        (void)ignored;
    }
    if (gHaveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &gSavedModes);
}

void onInterrupt(int) {
    gInterrupt = 1;
}

void onEnd(int signalNumber) {
    // The first end signal is handled at the next poll; a second one while it still waits
    // means the program is busy and does not poll: give the terminal back from here.
    if (gTaken && !gEndSignal) {
        gEndSignal = signalNumber;
        return;
    }
    if (gTaken) writeRestore();
    gTaken = 0;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void onFatal(int signalNumber) {
    if (gTaken) writeRestore();
    gTaken = 0;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
}

void handle(int signalNumber, void (*handler)(int), int flags) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
    gHaveSavedModes = tcgetattr(STDIN_FILENO, &gSavedModes) == 0;
    // SA_RESTART keeps file writes whole; the input wait still wakes up on a signal.
    handle(SIGINT, onInterrupt, SA_RESTART);
    handle(SIGTERM, onEnd, SA_RESTART);
    handle(SIGHUP, onEnd, SA_RESTART);
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) handle(s, onFatal, SA_NODEFER | SA_RESETHAND);
}

void setRestoreSequence(std::string_view bytes) {
    gRestoreLength = bytes.size() < gRestore.size() ? bytes.size() : gRestore.size();
    std::memcpy(gRestore.data(), bytes.data(), gRestoreLength);
}

void setTaken(bool taken) {
    gTaken = taken ? 1 : 0;
}

bool takeInterruptSignal() {
    if (!gInterrupt) return false;
    gInterrupt = 0;
    return true;
}

int pendingEndSignal() {
    return gEndSignal;
}

void dieOfSignal(int signalNumber) {
    gTaken = 0;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

}  // namespace terminal
