/*
 * Decodes typed text one character at a time in the current locale and converts each to code page
 * 437.
 */
#include "tools/paginex/typed_text.h"

#include <cwchar>

#include "platform/cp437.h"

std::string typedToCp437(std::string_view typed) {
    std::string out;
    std::mbstate_t state{};
    for (size_t at = 0; at < typed.size();) {
        wchar_t wide = 0;
        size_t used = std::mbrtowc(&wide, typed.data() + at, typed.size() - at, &state);
        // Starts again on the whole text, dropping what was already converted, so one result never
        // mixes two decodings.
        if (used == static_cast<size_t>(-1) || used == static_cast<size_t>(-2))
            return cp437::fromUtf8Nearest(typed).text;  // not the locale's: most likely UTF-8
        if (used == 0) used = 1;                        // a NUL
        out += cp437::nearestForm(static_cast<char32_t>(wide));
        at += used;
    }
    return out;
}
