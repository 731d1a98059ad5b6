#include "tools/paginex/page_export.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/cp437.h"
#include "tools/paginex/ask_overwrite.h"
#include "tools/paginex/ics_calendar.h"
#include "tools/paginex/page_render.h"
#include "tools/paginex/paginex_console.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;

ExportResult writePending(PageExport& out, bool all) {
    if (out.pending.size() < kWriteChunk && !all) return ExportResult::ok;
    int written = out.output.writeText(out.pending);
    out.pending.clear();
    if (written != 0) {
        out.failedName = out.destination;
        return ExportResult::writeFailed;
    }
    return ExportResult::ok;
}

bool isDirectory(const std::string& name) {
    struct stat st {};
    return stat(hostPath(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void sayNoDate(const PageEntry& entry) {
    say("pagina ");
    say(entry.line);
    say(": data non valida, non convertita.\n");
}

std::string joined(const std::vector<std::string>& rows) {
    std::string text;
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i > 0) text += '\n';
        text += rows[i];
    }
    return text;
}

// md: the page's own file in the directory, after asking when it is there already.
ExportResult writeNote(PageExport& out, const PageEntry& entry, const uint8_t* record) {
    std::optional<PageDate> date = keyDigits(entry.line);
    if (!date) {
        sayNoDate(entry);
        return ExportResult::ok;
    }
    char file[32];
    std::snprintf(file, sizeof file, "%04d-%02d-%02d.md", date->year, date->month, date->day);
    std::string name = out.destination;
    if (name.back() != '/' && name.back() != '\\') name += '/';
    name += file;
    if (!out.replaceAll && fileExists(name)) {
        sayName(name);
        say(": ");
        switch (askOverwriteAnswer("file già esistente.\nVuoi sovrascriverlo?"_cp)) {
            case OverwriteAnswer::yes:
                break;
            case OverwriteAnswer::all:
                out.replaceAll = true;
                break;
            case OverwriteAnswer::no:
                return ExportResult::ok;
            case OverwriteAnswer::quit:
                return ExportResult::cancelled;
        }
    }
    DosFile note;
    out.failedName = name;
    if (note.open(name, FileMode::writeBinary) != 0) return ExportResult::createFailed;
    if (note.writeText(pageMarkdown(entry.line, record)) != 0 || note.close() != 0)
        return ExportResult::writeFailed;
    return ExportResult::ok;
}

}  // namespace

ExportResult beginExport(PageExport& out) {
    out.failedName = out.destination;
    if (out.format == PageFormat::md) {
        if (isDirectory(out.destination)) return ExportResult::ok;
        return makeDirectory(out.destination) == 0 ? ExportResult::ok : ExportResult::createFailed;
    }
    if (out.output.open(out.destination, FileMode::writeBinary) != 0)
        return ExportResult::createFailed;
    out.pending.reserve(kWriteChunk + (64 << 10));
    if (out.format == PageFormat::ics) {
        out.stamp = icsStamp();
        out.pending = icsBegin();
    } else if (out.format == PageFormat::html) {
        out.pending = htmlBegin();
    }
    return ExportResult::ok;
}

ExportResult exportPage(PageExport& out, const PageEntry& entry, const uint8_t* record) {
    switch (out.format) {
        case PageFormat::text:
            appendPageText(entry.line, record, out.pending);
            break;
        case PageFormat::utf8:
            appendPageUtf8(entry.line, record, out.pending);
            break;
        case PageFormat::html:
            appendPageHtml(entry.line, record, out.pending);
            break;
        case PageFormat::ics: {
            std::optional<PageDate> date = keyDate(entry.line);
            if (!date) {
                sayNoDate(entry);
                return ExportResult::ok;
            }
            std::vector<std::string> rows = pageRows(record);
            out.pending += icsEvent(*date, firstTextRow(rows), joined(rows), out.stamp);
            break;
        }
        case PageFormat::md:
            return writeNote(out, entry, record);
    }
    return writePending(out, false);
}

ExportResult endExport(PageExport& out) {
    if (out.format == PageFormat::md) return ExportResult::ok;
    if (out.format == PageFormat::ics) out.pending += icsEnd();
    if (out.format == PageFormat::html) out.pending += htmlEnd();
    ExportResult result = writePending(out, true);
    if (result != ExportResult::ok) return result;
    if (out.output.close() != 0) {
        out.failedName = out.destination;
        return ExportResult::writeFailed;
    }
    return ExportResult::ok;
}
