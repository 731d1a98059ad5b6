// How elentex and importex end on a failure: the file's name as the user typed it and the
// system's Italian text for the error, then status 1. They have no retry dialog, so a
// host hardware failure is only noted, for the message about the file that failed.
#pragma once

#include <string>

// A name from the command line as the system's texts hold it (CP437), for messages.
std::string shownName(const std::string& name);
[[noreturn]] void failWith(const std::string& name, int number);

// Routes the file layer's hardware failures to a flag that hardwareFaultSeen reads.
void noteHardwareFaults();
bool hardwareFaultSeen();
