// The command-line tools' console: the overwrite question and texts in the terminal's
// encoding. No screen code.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>

// Prints "<message> (Si/No/Tutti/tErmina)? " and reads one key, echoed: S, s, T, t give 1;
// N, n, E, e give 0; anything else asks again. On a terminal the key is read raw (pending
// input discarded first); otherwise each answer is the first character of the next line.
// The end of the input gives 0. message is CP437, like every text of the system.
int askOverwrite(const char* message);

// The same question with its four answers apart, for a run that writes several files:
// "Tutti" answers every later question too, "tErmina" stops the run. The end of the input
// is tErmina.
enum class OverwriteAnswer { yes, no, all, quit };
OverwriteAnswer askOverwriteAnswer(const char* message);

// Past this many bytes without a line end the input is no typed answer (a device that never
// ends a line, such as /dev/zero): it is taken as the end of the input.
inline constexpr std::size_t kLongestLine = 1 << 20;

// One line of stream without its line end (LF or CR LF), cut at a NUL as a C string would
// be. At most keep bytes are kept, the rest of the line is read and dropped, so memory stays
// flat whatever the line's length. 1: a line (also one ended by the end of the input); 0: the
// end of the input; -1: a read error, whose bytes are never taken for an answer.
int readAnswerLine(std::FILE* stream, std::size_t keep, std::string& line);

// CP437 text turned into the terminal's encoding (UTF-8 under a UTF-8 locale).
std::string terminalText(std::string_view cp437Text);
// Writes CP437 text to a stream in the terminal's encoding.
void printText(std::FILE* stream, std::string_view cp437Text);
