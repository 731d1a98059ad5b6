#include "platform/cp437.h"

namespace cp437 {

void appendUtf8(std::string& out, char32_t u) {
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else if (u < 0x10000) {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (u >> 18));
        out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

std::string toUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() * 2);
    for (char c : bytes) {
        auto b = static_cast<unsigned char>(c);
        // Line ends and tabs stay themselves in text meant for a terminal.
        if (b == '\n' || b == '\r' || b == '\t' || b == 0x07)
            out += c;
        else
            appendUtf8(out, kToUnicode[b]);
    }
    return out;
}

std::string fromUtf8(std::string_view utf8, char unknown) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        int c = fromUnicode(decodeUtf8(utf8, i));
        out += c < 0 ? unknown : static_cast<char>(c);
    }
    return out;
}

}  // namespace cp437
