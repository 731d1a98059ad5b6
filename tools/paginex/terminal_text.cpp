/*
 * Converts code page 437 text for the terminal and writes it to a stream by its length.
 */
#include "platform/cp437.h"
#include "tools/paginex/ask_overwrite.h"

std::string terminalText(std::string_view cp437Text) {
    return cp437::forTerminal(cp437Text);
}

void printText(std::FILE* stream, std::string_view cp437Text) {
    std::string text = terminalText(cp437Text);
    std::fwrite(text.data(), 1, text.size(), stream);
}
