#include "platform/terminal/exit_paths.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstring>

#include "platform/save_guard.h"

namespace terminal {
namespace {

// How long an end signal waits for the program to come back to a poll.
constexpr unsigned kEndGraceSeconds = 1;

// What the signal handlers share with the program; they only set flags and, on the way
// out, write the restore string.
struct SignalState {
    volatile sig_atomic_t interrupt = 0;
    volatile sig_atomic_t endSignal = 0;
    volatile sig_atomic_t taken = 0;
    volatile sig_atomic_t resize = 0;
    // The way out is due but a save is in progress: taken when the last save closes.
    volatile sig_atomic_t dueAfterSave = 0;
    struct termios savedModes {};
    bool haveSavedModes = false;
    std::array<char, 256> restore{};
    size_t restoreLength = 0;
} gSignals;

void writeRestore() {
    if (gSignals.restoreLength > 0) {
        ssize_t ignored = write(STDOUT_FILENO, gSignals.restore.data(), gSignals.restoreLength);
        (void)ignored;
    }
    if (gSignals.haveSavedModes) tcsetattr(STDIN_FILENO, TCSANOW, &gSignals.savedModes);
}

void onInterrupt(int) {
    gSignals.interrupt = 1;
}
void onResize(int) {
    gSignals.resize = 1;
}

[[noreturn]] void restoreAndDie(int signalNumber) {
    if (gSignals.taken) writeRestore();
    dieOfSignal(signalNumber);
}

// An end signal's way out, unless a save is in progress: a save is never cut; the
// program ends as soon as it is whole (see onSavesDone).
void endNowOrAfterSave(int signalNumber) {
    if (savesInProgress()) {
        gSignals.dueAfterSave = signalNumber;
        return;
    }
    restoreAndDie(signalNumber);
}

void onSavesDone() {
    if (gSignals.dueAfterSave) restoreAndDie(gSignals.dueAfterSave);
}

void onEnd(int signalNumber) {
    // The first end signal is handled at the next poll, so that no file operation is cut
    // short; the call it interrupted returns (no restart), and a grace alarm covers a
    // program that is busy or waits again. A second one gives the terminal back at once.
    if (gSignals.taken && !gSignals.endSignal) {
        gSignals.endSignal = signalNumber;
        alarm(kEndGraceSeconds);
        return;
    }
    endNowOrAfterSave(signalNumber);
}

void onGraceOver(int) {
    if (gSignals.endSignal) endNowOrAfterSave(gSignals.endSignal);
}

void onFatal(int signalNumber) {
    restoreAndDie(signalNumber);
}

void handle(int signalNumber, void (*handler)(int), int flags, bool blockEnds = false) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    // The end handlers and the grace alarm never interrupt each other: a second end
    // signal that comes while the first is being taken waits for it, then acts at once.
    if (blockEnds)
        for (int s : {SIGTERM, SIGHUP, SIGALRM}) sigaddset(&action.sa_mask, s);
    action.sa_flags = flags;
    sigaction(signalNumber, &action, nullptr);
}

}  // namespace

void installSignalHandlers() {
    gSignals.haveSavedModes = tcgetattr(STDIN_FILENO, &gSignals.savedModes) == 0;
    // Ctrl+Break restarts what it interrupts (the program goes on); the end signals do
    // not, so that a call that waits (an open, a lock) returns and the program ends.
    handle(SIGINT, onInterrupt, SA_RESTART);
    handle(SIGWINCH, onResize, SA_RESTART);
    setSavesDoneHook(onSavesDone);
    handle(SIGTERM, onEnd, 0, true);
    handle(SIGHUP, onEnd, 0, true);
    handle(SIGALRM, onGraceOver, 0, true);
    for (int s : {SIGSEGV, SIGABRT, SIGBUS, SIGFPE}) handle(s, onFatal, SA_NODEFER | SA_RESETHAND);
}

void setRestoreSequence(std::string_view bytes) {
    gSignals.restoreLength =
        bytes.size() < gSignals.restore.size() ? bytes.size() : gSignals.restore.size();
    std::memcpy(gSignals.restore.data(), bytes.data(), gSignals.restoreLength);
}

void setTaken(bool taken) {
    gSignals.taken = taken ? 1 : 0;
}

bool takeResizeSignal() {
    if (!gSignals.resize) return false;
    gSignals.resize = 0;
    return true;
}

void noteResize() {
    gSignals.resize = 1;
}

bool takeInterruptSignal() {
    if (!gSignals.interrupt) return false;
    gSignals.interrupt = 0;
    return true;
}

int pendingEndSignal() {
    return gSignals.endSignal;
}

namespace {
EndWork gEndWork = nullptr;
bool gEndWorkDone = false;
}  // namespace

void setEndWork(EndWork work) {
    gEndWork = work;
    gEndWorkDone = false;
}

void runEndWork() {
    if (gEndWorkDone || !gEndWork) return;
    gEndWorkDone = true;
    alarm(0);  // the grace alarm must not cut the work short
    gEndWork();
}

void dieOfSignal(int signalNumber) {
    gSignals.taken = 0;
    signal(signalNumber, SIG_DFL);
    // Called from a handler, where the signal is blocked: let the re-raised one through,
    // so the program ends of that signal rather than by the exit below.
    sigset_t own;
    sigemptyset(&own);
    sigaddset(&own, signalNumber);
    sigprocmask(SIG_UNBLOCK, &own, nullptr);
    raise(signalNumber);
    _exit(128 + signalNumber);
}

}  // namespace terminal
