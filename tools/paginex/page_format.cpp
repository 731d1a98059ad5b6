/*
 * Matches the whole name against a fixed table, ignoring case; the sizes are compared first
 * because strncasecmp needs that many characters on both sides, so "htm" and "html5" both give
 * nothing.
 */
#include "tools/paginex/page_format.h"

#include <strings.h>

#include <array>
#include <string>
#include <utility>

std::optional<PageFormat> formatNamed(std::string_view name) {
    constexpr std::array<std::pair<std::string_view, PageFormat>, 5> kNames = {{
        {"testo", PageFormat::text},
        {"utf8", PageFormat::utf8},
        {"ics", PageFormat::ics},
        {"md", PageFormat::md},
        {"html", PageFormat::html},
    }};
    for (const auto& [text, format] : kNames)
        if (name.size() == text.size() && strncasecmp(name.data(), text.data(), text.size()) == 0)
            return format;
    return std::nullopt;
}
