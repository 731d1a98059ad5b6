#include "platform/terminal/exit_paths.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

namespace terminal {
namespace {

// How long an end signal waits for the program to come back to a poll.
constexpr unsigned kEndGraceSeconds = 1;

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

[[noreturn]] void restoreAndDie(int signalNumber) {
    if (gTaken) writeRestore();
    gTaken = 0;
    signal(signalNumber, SIG_DFL);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

void onEnd(int signalNumber) {
    // The first end signal is handled at the next poll, so that no file operation is cut
    // short; the call it interrupted returns (no restart), and a grace alarm covers a
    // program that is busy or waits again. A second one gives the terminal back at once.
    if (gTaken && !gEndSignal) {
        gEndSignal = signalNumber;
        alarm(kEndGraceSeconds);
        return;
    }
    restoreAndDie(signalNumber);
}

void onGraceOver(int) {
    if (gEndSignal) restoreAndDie(gEndSignal);
}

void onFatal(int signalNumber) {
    restoreAndDie(signalNumber);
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
    // Ctrl+Break restarts what it interrupts (the program goes on); the end signals do
    // not, so that a call that waits (an open, a lock) returns and the program ends.
    handle(SIGINT, onInterrupt, SA_RESTART);
    handle(SIGTERM, onEnd, 0);
    handle(SIGHUP, onEnd, 0);
    handle(SIGALRM, onGraceOver, 0);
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
