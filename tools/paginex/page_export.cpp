/*
 * Turns diary pages into output through three calls on one PageExport, in this order: beginExport,
 * exportPage for each page, endExport. For the single-file formats a page's text is appended to
 * pending, which writePending passes to the open file once enough has gathered; endExport adds the
 * format's closing text, flushes the rest and closes. Markdown bypasses pending: writeNote builds
 * each note in memory and writes it as a file of its own. Outcomes come back as ExportResult, with
 * failedName holding the name to report.
 */
#include "tools/paginex/page_export.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/cp437.h"
#include "tools/common/tool_messages.h"
#include "tools/paginex/ask_overwrite.h"
#include "tools/paginex/ics_calendar.h"
#include "tools/paginex/page_render.h"
#include "tools/paginex/paginex_console.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;

ExportResult writePending(PageExport& out, bool all) {
    if (out.pending.size() < kWriteChunk && !all) return ExportResult::ok;
    int written = out.output.writeText(out.pending);
    // Cleared after a failure too, so a later call does not send the same text again.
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

// A note written whole at its exact host path. Not through the file layer: that looks each
// new name up among the directory's entries (any case), which over a century of notes in
// one directory grows with the square of their number. Opened without waiting, so a FIFO in
// a note's place cannot block; only a regular file is written.
ExportResult writeNoteFile(const std::string& host, const std::string& text) {
    int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_NONBLOCK | O_CLOEXEC,
                    0666);
    if (fd < 0) return ExportResult::createFailed;
    struct stat st {};
    // Checked on the open descriptor rather than by name, so the file tested is the very file that
    // gets written.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return ExportResult::createFailed;
    }
    bool written = true;
    // write may take fewer bytes than offered: at moves on by what was taken and the loop offers
    // the rest. An interrupted call is repeated; a return of 0 counts as a failure, which keeps
    // the loop from spinning.
    for (size_t at = 0; written && at < text.size();) {
        ssize_t n = ::write(fd, text.data() + at, text.size() - at);
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) at += static_cast<size_t>(n);
    }
    // close comes first in the condition so that the descriptor is released after a failed write
    // too; its own error also fails the note.
    return ::close(fd) == 0 && written ? ExportResult::ok : ExportResult::writeFailed;
}

// The line above an earlier version: "Versione precedente, sostituita il 05/09/1997
// alle 12:30:15 da velmora" (ASCII: the same bytes in every format).
std::string versionLine(const PageVersionText& v) {
    // With two-digit fields and a four-digit year the fixed part takes 63 characters. origin is
    // added outside the buffer, so its length is not limited by it.
    char line[96];
    std::snprintf(line, sizeof line,
                  "Versione precedente, sostituita il %02d/%02d/%04d alle %02d:%02d:%02d da ",
                  v.when.day, v.when.month, v.when.year, v.when.hour, v.when.minute, v.when.second);
    return line + v.origin;
}

// A version's Markdown: its line as a heading of the second level, then its rows.
std::string versionMarkdown(const PageEntry& entry, const PageVersionText& v) {
    std::string page = pageMarkdown(entry.line, v.record.data());
    // Taking the text from the first line end on drops pageMarkdown's own title, which this
    // heading replaces, and keeps the blank line below it.
    return "\n## " + versionLine(v) + page.substr(page.find('\n'));
}

std::string htmlEscaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else if (c == '&')
            out += "&amp;";
        else
            out += c;
    }
    return out;
}

void appendVersion(PageExport& out, const PageEntry& entry, const PageVersionText& v) {
    switch (out.format) {
        case PageFormat::text:
            out.pending += "\r\n" + versionLine(v) + "\r\n";
            appendPageText(entry.line, v.record.data(), out.pending);
            break;
        case PageFormat::utf8:
            out.pending += "\n" + versionLine(v) + "\n";
            appendPageUtf8(entry.line, v.record.data(), out.pending);
            break;
        case PageFormat::html:
            out.pending += "<p class=\"versione\">" + htmlEscaped(versionLine(v)) + "</p>\n";
            appendPageHtml(entry.line, v.record.data(), out.pending);
            break;
        // ics leaves earlier versions out, and md does not get here: exportPage returns through
        // writeNote, which adds them itself.
        case PageFormat::ics:
        case PageFormat::md:
            break;
    }
}

// md: the page's own file in the directory, after asking when it is there already.
ExportResult writeNote(PageExport& out, const PageEntry& entry, const uint8_t* record,
                       const std::vector<PageVersionText>& versions) {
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
    const std::string host = out.noteDirectory + "/" + file;
    struct stat st {};
    // Set before the checks below, so that a refused or failed note is reported by its own name
    // and not by the directory's.
    out.failedName = name;
    // A note that is the diary's index or archive (a link to it) would destroy the diary.
    if (stat(host.c_str(), &st) == 0)
        for (const auto& [device, inode] : out.storeIds)
            if (st.st_dev == device && st.st_ino == inode) return ExportResult::storeFile;
    // lstat sees a link itself, so a link whose target is gone still brings the question. The
    // store check above has already run, so an earlier "Tutti" cannot skip it.
    if (!out.replaceAll && lstat(host.c_str(), &st) == 0) {
        sayName(name);
        say(": ");
        switch (askOverwriteAnswer(kOverwriteQuestion)) {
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
    // The whole note is ready before writeNoteFile opens the file, because opening empties a note
    // that is already there.
    std::string note = pageMarkdown(entry.line, record);
    for (const PageVersionText& v : versions) note += versionMarkdown(entry, v);
    ExportResult written = writeNoteFile(host, note);
    if (written == ExportResult::ok) ++out.converted;
    return written;
}

}  // namespace

ExportResult beginExport(PageExport& out) {
    out.failedName = out.destination;
    if (out.format == PageFormat::md) {
        if (!isDirectory(out.destination) && makeDirectory(out.destination) != 0)
            return ExportResult::createFailed;
        out.noteDirectory = hostPath(out.destination);  // never empty: "." at the least
        // Device and inode let writeNote recognise these files under another name or through a
        // link. A file that stat cannot find adds no entry.
        for (const std::string& file : out.storeFiles) {
            struct stat st {};
            if (stat(hostPath(file).c_str(), &st) == 0)
                out.storeIds.emplace_back(st.st_dev, st.st_ino);
        }
        return ExportResult::ok;
    }
    if (out.output.open(out.destination, FileMode::writeBinary) != 0)
        return ExportResult::createFailed;
    // A page is appended whole before the size is tested, so pending can pass the 1 MiB threshold;
    // the extra 64 KiB leaves room for that.
    out.pending.reserve(kWriteChunk + (64 << 10));
    if (out.format == PageFormat::ics) {
        out.stamp = icsStamp();
        out.pending = icsBegin();
    } else if (out.format == PageFormat::html) {
        out.pending = htmlBegin();
    }
    return ExportResult::ok;
}

ExportResult exportPage(PageExport& out, const PageEntry& entry, const uint8_t* record,
                        const std::vector<PageVersionText>& versions) {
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
            // keyDate demands a real day: "29021900.dat" is refused, as 1900 was no leap year. The
            // page is then skipped with a message and ok, so the run goes on.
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
            return writeNote(out, entry, record, versions);
    }
    for (const PageVersionText& v : versions) appendVersion(out, entry, v);
    ++out.converted;
    return writePending(out, false);
}

ExportResult endExport(PageExport& out) {
    if (out.format == PageFormat::md) return ExportResult::ok;
    // The closing text must join pending before the last flush, which writes whatever is there,
    // however short.
    if (out.format == PageFormat::ics) out.pending += icsEnd();
    if (out.format == PageFormat::html) out.pending += htmlEnd();
    ExportResult result = writePending(out, true);
    if (result != ExportResult::ok) return result;
    // A failed close counts as a failed write: ok means that the last piece and the close both
    // succeeded.
    if (out.output.close() != 0) {
        out.failedName = out.destination;
        return ExportResult::writeFailed;
    }
    return ExportResult::ok;
}
