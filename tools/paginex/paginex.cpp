// paginex: the diary pages, optionally only those on or after and on or before given
// dates, into one text file in date order. Reads the store, never writes it; every run
// ends with status 0.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "diary/store/store_format.h"
#include "platform/buffer.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "tools/paginex/ask_overwrite.h"
#include "tools/paginex/page_order.h"
#include "tools/paginex/paginex_options.h"

namespace {

constexpr size_t kWriteChunk = 1 << 16;
constexpr std::string_view kSeparator = "\n--------------------------------------------\n";

void say(std::string_view cp437Text) {
    printText(stdout, cp437Text);
}
// Names stay in the host's encoding, as typed.
void sayName(std::string_view name) {
    std::fwrite(name.data(), 1, name.size(), stdout);
}

// Every message that ends the run is followed by a line end.
int finish(std::string_view cp437Text) {
    say(cp437Text);
    std::fputc('\n', stdout);
    std::fflush(stdout);
    return 0;
}

int finishNamed(std::string_view name, std::string_view cp437Text) {
    sayName(name);
    say(": ");
    return finish(cp437Text);
}

void usage() {
    say("paginex 1.1 - pagine del diario in un file di testo\n\n");
    say("Sintassi:\n");
    say("\t\t PAGINEX <path ARkiv> <destfile> [opt]\n");
    say("\n");
    say("Opzioni:\n");
    say("\\?\t\t\tmostra questa pagina d'aiuto;\n");
    say("dopo=gg/mm/aaaa\t\tconverte solo le pagine dopo la data specificata;\n");
    say("prima=gg/mm/aaaa\tconverte solo le pagine prima della data specificata;\n");
    say("\n");
    std::fflush(stdout);
}

// One line of the standard input without its line end; the end of the input gives an
// empty answer.
std::string readAnswer() {
    std::fflush(stdout);
    std::string line;
    int c;
    while ((c = std::fgetc(stdin)) != EOF && c != '\n') line += static_cast<char>(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

// The store's file in the directory path; a path ending in a separator gets no second one.
std::string storeName(const std::string& path, std::string_view file) {
    std::string name = path;
    if (name.empty() || (name.back() != '\\' && name.back() != '/')) name += '\\';
    name += file;
    return name;
}

// The same file under any name: the same device and inode.
bool sameFile(std::string_view a, std::string_view b) {
    struct stat sa {
    }, sb{};
    return stat(hostPath(a).c_str(), &sa) == 0 && stat(hostPath(b).c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

struct Selection {
    std::optional<int32_t> after, before;
    bool takes(int32_t value) const {
        return !(after && value < *after) && !(before && value > *before);
    }
};

// Reads the index into the list of selected pages, in the reverse of index order.
int readEntries(DosFile& index, const Selection& selection, std::vector<PageEntry>& entries) {
    return forEachIndexLine(index, [&](std::string_view line, int32_t number) {
        // A line that is not a page key names no page it could convert.
        if (line.size() == kPageKeyLength && selection.takes(keyDateValue(line)))
            entries.push_back(PageEntry{std::string(line), recordOffset(number)});
        return true;
    });
}

// The title, an empty line and the 20 lines of 80 characters of a page with text, with
// DOS line ends; the characters as the page holds them.
void pageText(const PageEntry& entry, const uint8_t* record, std::string& out) {
    out = pageTitle(entry.line);
    out += "\r\n\r\n";
    size_t at = out.size();
    out.resize(at + kPageRows * (kPageColumns + 2));
    for (int row = 0; row < kPageRows; ++row) {
        const uint8_t* cells = record + 2 * row * kPageColumns;
        for (int column = 0; column < kPageColumns; ++column) {
            auto c = static_cast<char>(cells[2 * column]);
            out[at++] = c == '\0' ? ' ' : c;  // a NUL would end the line for most readers
        }
        out[at++] = '\r';
        out[at++] = '\n';
    }
}

// A record straight from the file, without moving through the stream: one system call
// per page. The count read (short at the end of the file), or -1.
long readRecordAt(DosFile& archive, int32_t offset, uint8_t* record) {
    int fd = fileno(archive.handle());
    long count = 0;
    while (count < kPageRecordBytes) {
        ssize_t n = pread(fd, record + count, kPageRecordBytes - count, offset + count);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        count += n;
    }
    return count;
}

int run(int argc, const char* const* argv) {
    PaginexOptions options;
    switch (examineArguments(argc, argv, options)) {
        case ArgumentsResult::usage:
            usage();
            return 0;
        case ArgumentsResult::badDate:
            return finish("errore: formato data errato.");
        case ArgumentsResult::badCommandLine:
            return finish("errore: linea di comando errata.");
        case ArgumentsResult::run:
            break;
    }
    // An empty argument is no path: it would name the root directory's files.
    if (!options.path || options.path->empty()) {
        say("Immetti il pathname della directory ARKIV - ");
        options.path = readAnswer();
        if (options.path->empty()) return finish("operazione annullata.");
    }
    if (!options.destination || options.destination->empty()) {
        say("file destinazione ? ");
        options.destination = readAnswer();
        if (options.destination->empty()) return finish("operazione annullata.");
    }
    const std::string& path = *options.path;
    const std::string& destination = *options.destination;
    const std::string indexName = storeName(path, kIndexFileName);
    const std::string archiveName = storeName(path, kArchiveFileName);
    say(kSeparator);

    if (fileExists(destination)) {
        // Overwriting the store it reads would destroy the diary.
        if (sameFile(destination, indexName) || sameFile(destination, archiveName))
            return finishNamed(destination,
                               "è l'indice o l'archivio del diario: operazione annullata."_cp);
        sayName(destination);
        say(": ");
        if (askOverwrite("file già esistente.\nVuoi sovrascriverlo?"_cp) == 0)
            return finish("operazione annullata.");
        say(kSeparator);
    }
    if (!fileExists(path)) return finish("abort: pathname non accessibile...");

    say("Indice ");
    sayName(indexName);
    say(": ");
    if (!fileExists(indexName)) return finish("indice non accessibile...");
    say("trovato.\n");
    say("Archivio ");
    sayName(archiveName);
    say(": ");
    if (!fileExists(archiveName)) return finish("archivio non accessibile...");
    say("trovato.\n");
    say("destfile: ");
    sayName(destination);
    say("\n");
    say(kSeparator);

    // Shares the store with velmora while reading it, so no append is seen half done. The
    // lock is held only while reading: a slow destination (a pipe, a printer) must not
    // keep velmora from saving.
    DirLock lock;
    lock.lock(path, false);
    DosFile index;
    if (index.open(indexName, FileMode::readText) != 0)
        return finishNamed(indexName, "lettura fallita!");
    std::vector<PageEntry> entries;
    Selection selection{options.after, options.before};
    if (readEntries(index, selection, entries) != 0)
        return finishNamed(indexName, "lettura fallita!");
    index.close();
    lock.unlock();
    std::reverse(entries.begin(), entries.end());
    sortByDate(entries);

    Buffer record = obtainBuffer(kPageRecordBytes);
    if (!record) return finish("abort: memoria insufficiente...");
    DosFile archive;
    if (archive.open(archiveName, FileMode::readBinary) != 0)
        return finishNamed(archiveName, "lettura fallita!");
    Buffer outputBuffer = obtainBuffer(kWriteChunk);  // outlives the file that uses it
    DosFile output;
    if (output.open(destination, FileMode::writeBinary) != 0)
        return finishNamed(destination, "creazione fallita!");
    if (outputBuffer)
        std::setvbuf(output.handle(), reinterpret_cast<char*>(outputBuffer.get()), _IOFBF,
                     kWriteChunk);

    std::string text;
    for (const PageEntry& entry : entries) {
        lock.lock(path, false);  // a record is never read while velmora rewrites it
        long count = readRecordAt(archive, entry.offset, record.get());
        lock.unlock();
        if (count < 0) return finishNamed(archiveName, "lettura fallita!");
        // A record cut short by the end of the archive holds blanks beyond it.
        blankRecord(record.get(), static_cast<int>(count));
        if (!recordHasText(record.get())) continue;
        pageText(entry, record.get(), text);
        if (output.writeText(text) != 0) return finishNamed(destination, "scrittura fallita!");
    }
    if (output.close() != 0) return finishNamed(destination, "scrittura fallita!");
    return finish("O.K.");
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    run(argc, argv);
    return 0;
}
