#include "tools/paginex/ask_overwrite.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace {

// The terminal in raw mode for one key, given back as it was on every way out.
struct RawTerminal {
    termios saved{};
    bool active = false;
    RawTerminal() {
        if (tcgetattr(STDIN_FILENO, &saved) != 0) return;
        termios raw = saved;
        // Ctrl+C and Ctrl+D arrive as keys, so the terminal is never left raw.
        raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG));
        raw.c_cc[VMIN] = 1;
        raw.c_cc[VTIME] = 0;
        active = tcsetattr(STDIN_FILENO, TCSANOW, &raw) == 0;
    }
    ~RawTerminal() {
        if (active) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    }
};

// One key from a terminal, without waiting for Enter; -1 when the terminal is gone.
int terminalKey() {
    unsigned char c = 0;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    if (n != 1 || c == 3 || c == 4) return -1;  // gone, Ctrl+C or Ctrl+D: no
    return c;
}

// The first character of the next line of a pipe or file; -1 at the end of the input or
// on a read error. An empty line gives '\n', which is no answer.
int lineKey() {
    std::string line;
    if (readAnswerLine(stdin, 1, line) != 1) return -1;
    return line.empty() ? '\n' : static_cast<unsigned char>(line[0]);
}

void ask(const char* message) {
    printText(stdout, message);
    std::fputs(" (Si/No/Tutti/tErmina)? ", stdout);
    std::fflush(stdout);
}

}  // namespace

int readAnswerLine(std::FILE* stream, std::size_t keep, std::string& line) {
    line.clear();
    std::size_t length = 0;
    bool cut = false;  // a NUL ended the text; the rest of the line is dropped
    int c;
    while ((c = std::getc(stream)) != EOF && c != '\n') {
        if (++length > kLongestLine) return 0;
        if (c == '\0') cut = true;
        // One byte beyond keep, so that a CR ending a line of exactly keep bytes goes.
        if (!cut && line.size() <= keep) line += static_cast<char>(c);
    }
    if (std::ferror(stream)) {
        line.clear();
        return -1;
    }
    if (c == EOF && length == 0) return 0;
    if (!line.empty() && line.back() == '\r' && line.size() == length) line.pop_back();
    if (line.size() > keep) line.resize(keep);
    return 1;
}

int askOverwrite(const char* message) {
    OverwriteAnswer answer = askOverwriteAnswer(message);
    return answer == OverwriteAnswer::yes || answer == OverwriteAnswer::all ? 1 : 0;
}

OverwriteAnswer askOverwriteAnswer(const char* message) {
    const bool terminal = isatty(STDIN_FILENO);
    for (;;) {
        int c;
        if (terminal) {
            // Keys typed before the question was shown are not its answer.
            RawTerminal raw;
            tcflush(STDIN_FILENO, TCIFLUSH);
            ask(message);
            c = terminalKey();
        } else {
            ask(message);
            c = lineKey();
        }
        // The key is echoed as the console would show it.
        if (c > ' ' && c < 0x7F) std::fputc(c, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        switch (c) {
            case -1:
                return OverwriteAnswer::quit;
            case 'S':
            case 's':
                return OverwriteAnswer::yes;
            case 'T':
            case 't':
                return OverwriteAnswer::all;
            case 'N':
            case 'n':
                return OverwriteAnswer::no;
            case 'E':
            case 'e':
                return OverwriteAnswer::quit;
            default:
                break;
        }
    }
}
