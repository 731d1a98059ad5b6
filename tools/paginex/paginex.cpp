// paginex: the diary pages, optionally only those on or after and on or before given
// dates, into one text file in date order. Reads the store, never writes it; every run
// ends with status 0.
#include <sys/stat.h>

#include <algorithm>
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
#include "tools/paginex/paginex_usage.h"
#include "tools/paginex/record_batches.h"
#include "tools/paginex/store_reader.h"

namespace {

constexpr size_t kWriteChunk = 1 << 20;
// A typed name is kept up to the longest path the host takes: a longer answer, cut, is
// still too long to open, so cutting it never names another file.
constexpr size_t kAnswerLength = 4096;
constexpr std::string_view kSeparator = "\n--------------------------------------------\n";

void say(std::string_view cp437Text) {
    printText(stdout, cp437Text);
}
// Names stay in the host's encoding, as typed.
void sayName(std::string_view name) {
    std::fwrite(name.data(), 1, name.size(), stdout);
}

// Every message that ends the run is followed by a line end. Returns false: the run stops.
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

// One answer from the standard input; the end of the input or a failed read gives an
// empty answer.
std::string readAnswer() {
    std::fflush(stdout);
    std::string line;
    if (readAnswerLine(stdin, kAnswerLength, line) != 1) line.clear();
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

// One run: what the command line and the answers named.
struct Job {
    PaginexOptions options;
    std::string path, destination, indexName, archiveName;
    bool takes(int32_t value) const {
        return !(options.after && value < *options.after) &&
               !(options.before && value > *options.before);
    }
};

bool takeArguments(int argc, const char* const* argv, Job& job) {
    switch (examineArguments(argc, argv, job.options)) {
        case ArgumentsResult::usage:
            printUsage();
            return false;
        case ArgumentsResult::help:
            printHelp();
            return false;
        case ArgumentsResult::version:
            printVersion();
            return false;
        case ArgumentsResult::unknownOption:
            say("errore: opzione sconosciuta ");
            sayName(job.options.unknownOption);
            return finish(" (paginex --help mostra le opzioni).");
        case ArgumentsResult::badDate:
            return finish("errore: formato data errato.");
        case ArgumentsResult::badCommandLine:
            return finish("errore: linea di comando errata.");
        case ArgumentsResult::run:
            return true;
    }
    return false;
}

// A name not given (or given empty: that would name the root directory's files) is asked.
bool askName(std::string_view prompt, std::optional<std::string>& given, std::string& name) {
    if (given && !given->empty()) {
        name = *given;
        return true;
    }
    say(prompt);
    name = readAnswer();
    return !name.empty() || finish("operazione annullata.");
}

bool askMissingNames(Job& job) {
    if (!askName("Immetti il pathname della directory ARKIV - ", job.options.path, job.path) ||
        !askName("file destinazione ? ", job.options.destination, job.destination))
        return false;
    job.indexName = storeName(job.path, kIndexFileName);
    job.archiveName = storeName(job.path, kArchiveFileName);
    return true;
}

bool mayReplaceDestination(const Job& job) {
    if (!fileExists(job.destination)) return true;
    // Overwriting the store it reads would destroy the diary.
    if (sameFile(job.destination, job.indexName) || sameFile(job.destination, job.archiveName))
        return finishNamed(job.destination,
                           "è l'indice o l'archivio del diario: operazione annullata."_cp);
    sayName(job.destination);
    say(": ");
    if (askOverwrite("file già esistente.\nVuoi sovrascriverlo?"_cp) == 0)
        return finish("operazione annullata.");
    say(kSeparator);
    return true;
}

// "Indice NAME: trovato." and the like. Only a regular file counts as found: a FIFO, a
// device or a directory in the file's place would block the reader or never end.
bool storeFileFound(std::string_view label, std::string_view name, std::string_view missing) {
    say(label);
    sayName(name);
    say(": ");
    if (!isRegularFile(name)) return finish(missing);
    say("trovato.\n");
    return true;
}

bool storeIsThere(const Job& job) {
    if (!fileExists(job.path)) return finish("abort: pathname non accessibile...");
    if (!storeFileFound("Indice ", job.indexName, "indice non accessibile...") ||
        !storeFileFound("Archivio ", job.archiveName, "archivio non accessibile..."))
        return false;
    say("destfile: ");
    sayName(job.destination);
    say("\n");
    say(kSeparator);
    return true;
}

// The selected pages in date order. The index is read under the store's shared lock, so
// no append is seen half done.
bool selectPages(const Job& job, StoreLock& lock, std::vector<PageEntry>& entries) {
    SourceFile index;
    lock.share();
    if (index.open(job.indexName) != 0) return finishNamed(job.indexName, "lettura fallita!");
    int read = readIndexKeys(index.fd(), [&](std::string_view key, int64_t number) {
        if (job.takes(keyDateValue(key)))
            entries.push_back(PageEntry{std::string(key), number * kPageRecordBytes});
    });
    lock.release();
    if (read != 0) return finishNamed(job.indexName, "lettura fallita!");
    // The list is built at the front, so it holds the reverse of index order when sorted.
    std::reverse(entries.begin(), entries.end());
    sortByDate(entries);
    return true;
}

// The title, an empty line and the 20 lines of 80 characters of a page with text, with
// DOS line ends; the characters as the page holds them.
void appendPageText(const PageEntry& entry, const uint8_t* record, std::string& out) {
    out += pageTitle(entry.line);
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

bool convertPages(const Job& job, StoreLock& lock, const std::vector<PageEntry>& entries) {
    RecordBuffers buffers;
    if (!buffers.obtain(entries.size())) return finish("abort: memoria insufficiente...");
    SourceFile archive;
    if (archive.open(job.archiveName) != 0) return finishNamed(job.archiveName, "lettura fallita!");
    DosFile output;
    if (output.open(job.destination, FileMode::writeBinary) != 0)
        return finishNamed(job.destination, "creazione fallita!");

    // The text leaves in large writes.
    std::string text;
    text.reserve(kWriteChunk + 4096);
    bool written = true;
    RecordsResult read = forEachRecord(buffers, archive.fd(), lock, entries,
                                       [&](const PageEntry& entry, const uint8_t* record) {
                                           if (!recordHasText(record)) return true;
                                           appendPageText(entry, record, text);
                                           if (text.size() < kWriteChunk) return true;
                                           written = output.writeText(text) == 0;
                                           text.clear();
                                           return written;
                                       });
    if (read == RecordsResult::readFailed) return finishNamed(job.archiveName, "lettura fallita!");
    if (!written || output.writeText(text) != 0 || output.close() != 0)
        return finishNamed(job.destination, "scrittura fallita!");
    return finish("O.K.");
}

void run(int argc, const char* const* argv) {
    Job job;
    if (!takeArguments(argc, argv, job) || !askMissingNames(job)) return;
    say(kSeparator);
    if (!mayReplaceDestination(job) || !storeIsThere(job)) return;
    StoreLock lock(job.path);
    std::vector<PageEntry> entries;
    if (!selectPages(job, lock, entries)) return;
    convertPages(job, lock, entries);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    run(argc, argv);
    return 0;
}
