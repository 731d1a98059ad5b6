// Signals and the ways out: handlers only set flags while the terminal is taken over;
// a fatal signal restores the terminal with write() and dies of the same signal.
#pragma once

#include <string_view>

namespace terminal {

// SIGINT, SIGTERM, SIGHUP, SIGWINCH as flags; SIGSEGV, SIGABRT, SIGBUS, SIGFPE restore and
// re-raise. Saves the terminal modes of the moment, the ones a fatal signal puts back. An
// end signal whose way out comes during a save (SaveGuard) waits until the save is whole.
void installSignalHandlers();

// What a fatal signal writes to the terminal (mouse off, attributes off, cursor on,
// alternate screen off), prepared once the terminal description is known.
void setRestoreSequence(std::string_view bytes);

// Whether the terminal is taken over; while it is not, SIGTERM and SIGHUP act at once.
void setTaken(bool taken);

// SIGWINCH seen since the last call (noteResize makes the next call true).
bool takeResizeSignal();
void noteResize();

// SIGINT seen since the last call.
bool takeInterruptSignal();
// SIGTERM or SIGHUP seen (its number), or 0.
int pendingEndSignal();
// Ends the program by the default action of the signal.
[[noreturn]] void dieOfSignal(int signalNumber);

// What the way out of an end signal or a hung-up terminal does first, outside any handler
// and with no one to answer: keeping the work the user has not saved. nullptr: nothing.
using EndWork = void (*)();
void setEndWork(EndWork work);
// Runs it once (a second way out while it runs does not run it again).
void runEndWork();

}  // namespace terminal
