// The Italian error texts (CP437) and the two ways of turning an error number into a line.
#pragma once

#include <string>
#include <string_view>

const char* hardErrorText(int code);     // critical-error codes 0-16; a fixed text beyond
const char* errorNumberText(int number); // 0-36; "errore sconosciuto" beyond
// prefix may be absent (nullptr); the first 31 characters of it, then ": ".
std::string formatError(const char* prefix, int number);
// Bell on standard output, the line on the error output (in the terminal's encoding).
void reportError(const char* prefix, int number);
