/*
 * Writes messages to the standard output: CP437 text goes through printText, names as their raw
 * bytes. The ending messages all pass through finish, which adds the line end and flushes, and
 * their fixed results let a caller report and return in one statement.
 */
#include "tools/paginex/paginex_console.h"

#include <cstdio>

#include "tools/paginex/ask_overwrite.h"

void say(std::string_view cp437Text) {
    printText(stdout, cp437Text);
}

void sayName(std::string_view name) {
    std::fwrite(name.data(), 1, name.size(), stdout);
}

bool finish(std::string_view cp437Text) {
    say(cp437Text);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return false;
}

bool finishNamed(std::string_view name, std::string_view cp437Text) {
    sayName(name);
    say(": ");
    return finish(cp437Text);
}

int failed(std::string_view cp437Text) {
    finish(cp437Text);
    return 1;
}

int failedNamed(std::string_view name, std::string_view cp437Text) {
    finishNamed(name, cp437Text);
    return 1;
}
