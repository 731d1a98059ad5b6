#include "tools/paginex/ask_overwrite.h"

#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

// One key from a terminal, without waiting for Enter; input typed ahead is dropped.
int terminalKey() {
    termios saved{};
    if (tcgetattr(STDIN_FILENO, &saved) != 0) return -1;
    tcflush(STDIN_FILENO, TCIFLUSH);
    termios raw = saved;
    raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO));
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    unsigned char c = 0;
    ssize_t n;
    do {
        n = read(STDIN_FILENO, &c, 1);
    } while (n < 0 && errno == EINTR);
    tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return n == 1 ? c : -1;
}

// The first character of the next line of a pipe or file; -1 at the end of the input.
// An empty line gives '\n', which is no answer.
int lineKey() {
    int first = std::fgetc(stdin);
    if (first == EOF) return -1;
    int c = first;
    while (c != '\n' && c != EOF) c = std::fgetc(stdin);
    return first;
}

}  // namespace

int askOverwrite(const char* message) {
    const bool terminal = isatty(STDIN_FILENO);
    for (;;) {
        printText(stdout, message);
        std::fputs(" (Si/No/Tutti/tErmina)? ", stdout);
        std::fflush(stdout);
        int c = terminal ? terminalKey() : lineKey();
        // The key is echoed as the console would show it.
        if (c > ' ' && c < 0x7F) std::fputc(c, stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
        switch (c) {
            case -1:
                return 0;
            case 'S':
            case 's':
            case 'T':
            case 't':
                return 1;
            case 'N':
            case 'n':
            case 'E':
            case 'e':
                return 0;
            default:
                break;
        }
    }
}
