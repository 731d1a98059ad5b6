// The command-line tools' console: the overwrite question and texts in the terminal's
// encoding. No screen code.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Prints "<message> (Si/No/Tutti/tErmina)? " and reads one key, echoed: S, s, T, t give 1;
// N, n, E, e give 0; anything else asks again. On a terminal the key is read raw (pending
// input discarded first); otherwise each answer is the first character of the next line.
// The end of the input gives 0. message is CP437, like every text of the system.
int askOverwrite(const char* message);

// CP437 text turned into the terminal's encoding (UTF-8 under a UTF-8 locale).
std::string terminalText(std::string_view cp437Text);
// Writes CP437 text to a stream in the terminal's encoding.
void printText(std::FILE* stream, std::string_view cp437Text);
