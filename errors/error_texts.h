// The Italian error texts (CP437) and the two ways of turning an error number into a line.
#pragma once

#include <array>
#include <string>
#include <string_view>

// Critical-error codes 0-15 as DOS hands them over, 16 for a device that is not a disk.
extern const std::array<const char*, 17> hardErrorTexts;
// Error numbers 0-36.
extern const std::array<const char*, 37> errorNumberTexts;

const char* hardErrorText(int code);      // critical-error codes 0-16; a fixed text beyond
const char* errorNumberText(int number);  // 0-36; "errore sconosciuto" beyond
// prefix may be absent (nullptr); the first 31 characters of it, then ": ".
std::string formatError(const char* prefix, int number);
// Bell on standard output, the line on the error output (in the terminal's encoding; on
// one that is not UTF-8 the prefix goes out as it is, the text with ASCII stand-ins).
void reportError(const char* prefix, int number);
// The line as reportError writes it for a terminal: UTF-8, or ASCII stand-ins.
std::string terminalText(std::string_view cp437Text, bool utf8);
// Whether the user's locale (the environment's, whatever the program set) is UTF-8.
bool terminalIsUtf8();
