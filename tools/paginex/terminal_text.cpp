#include <langinfo.h>
#include <strings.h>

#include "platform/cp437.h"
#include "tools/paginex/ask_overwrite.h"

namespace {

bool utf8Terminal() {
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "utf8") == 0);
}

// Latin-1 letters U+00C0..U+00FF without their accents, for terminals that are not UTF-8.
constexpr std::string_view kLatinStandIns =
    "AAAAAAACEEEEIIIIDNOOOOOxOUUUUYTsaaaaaaaceeeeiiiidnooooo/ouuuuyty";

}  // namespace

std::string terminalText(std::string_view cp437Text) {
    if (utf8Terminal()) return cp437::toUtf8(cp437Text);
    std::string out;
    out.reserve(cp437Text.size());
    for (char c : cp437Text) {
        auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
            continue;
        }
        char32_t u = cp437::kToUnicode[b];
        out += (u >= 0xC0 && u <= 0xFF) ? kLatinStandIns[u - 0xC0] : '?';
    }
    return out;
}

void printText(std::FILE* stream, std::string_view cp437Text) {
    std::string text = terminalText(cp437Text);
    std::fwrite(text.data(), 1, text.size(), stream);
}
