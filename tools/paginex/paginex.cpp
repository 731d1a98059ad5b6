// paginex: the diary pages, optionally only those on or after and on or before given
// dates, into one file in date order (text as it always was, UTF-8, iCalendar, HTML) or a
// directory of Markdown notes. Reads the store, never writes it. Status 0 when pages were
// converted (or the help shown), 1 when none was or the run failed: its last line says which.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdio>
#include <limits>
#include <map>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/buffer.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "store/diary/page_history.h"
#include "store/diary/page_match.h"
#include "store/diary/record_blocks.h"
#include "store/diary/save_journal.h"
#include "store/diary/store_format.h"
#include "store/store_lock.h"
#include "tools/common/tool_messages.h"
#include "tools/paginex/ask_overwrite.h"
#include "tools/paginex/page_export.h"
#include "tools/paginex/page_order.h"
#include "tools/paginex/paginex_console.h"
#include "tools/paginex/paginex_options.h"
#include "tools/paginex/paginex_usage.h"
#include "tools/paginex/store_reader.h"
#include "tools/paginex/typed_text.h"

namespace {

// A typed name is kept up to the longest path the host takes: a longer answer, cut, is
// still too long to open, so cutting it never names another file.
constexpr size_t kAnswerLength = 4096;
constexpr std::string_view kNoMemory = "abort: memoria insufficiente...";
constexpr std::string_view kSeparator = "\n--------------------------------------------\n";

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
    std::string path, destination, indexName, archiveName, historyName;
    std::optional<PageQuery> query;  // cerca=: only the pages that contain it
    PageFormat format() const { return options.format.value_or(PageFormat::text); }
    bool versions() const { return options.versions.value_or(false); }
    bool takes(int32_t value) const {
        return !(options.after && value < *options.after) &&
               !(options.before && value > *options.before);
    }
};

// The status when the command line ends the run, nothing when it goes on.
std::optional<int> takeArguments(int argc, const char* const* argv, Job& job) {
    switch (examineArguments(argc, argv, job.options)) {
        case ArgumentsResult::usage:
            printUsage();
            return 0;
        case ArgumentsResult::help:
            printHelp();
            return 0;
        case ArgumentsResult::version:
            printVersion();
            return 0;
        case ArgumentsResult::unknownFormat:
            say("errore: formato sconosciuto ");
            sayName(job.options.unknownOption);
            return failed(" (testo, utf8, ics, md, html).");
        case ArgumentsResult::emptySearch:
            return failed("errore: cerca= senza un testo da cercare.");
        case ArgumentsResult::badVersions:
            return failed("errore: versioni= vuole si o no.");
        case ArgumentsResult::unknownOption:
            say("errore: opzione sconosciuta ");
            sayName(job.options.unknownOption);
            return failed(" (paginex --help mostra le opzioni).");
        case ArgumentsResult::badDate:
            return failed("errore: formato data errato.");
        case ArgumentsResult::badCommandLine:
            return failed("errore: linea di comando errata.");
        case ArgumentsResult::run:
            // An event of a calendar has no place for the page's earlier texts.
            if (job.versions() && job.format() == PageFormat::ics)
                return failed(
                    "errore: formato=ics non ha posto per le versioni precedenti (versioni=si).");
            if (job.options.search) job.query = makePageQuery(typedToCp437(*job.options.search));
            return std::nullopt;
    }
    return 1;
}

// A name not given (or given empty: that would name the root directory's files) is asked.
bool askName(std::string_view prompt, std::optional<std::string>& given, std::string& name) {
    if (given && !given->empty()) {
        name = *given;
        return true;
    }
    say(prompt);
    name = readAnswer();
    return !name.empty() || finish(kCancelled);
}

bool askMissingNames(Job& job) {
    if (!askName("Immetti il pathname della directory ARKIV - ", job.options.path, job.path) ||
        !askName("file destinazione ? ", job.options.destination, job.destination))
        return false;
    job.indexName = storeName(job.path, kIndexFileName);
    job.archiveName = storeName(job.path, kArchiveFileName);
    job.historyName = storeName(job.path, diary::kPageHistoryFileName);
    return true;
}

bool mayReplaceDestination(const Job& job) {
    if (!fileExists(job.destination)) return true;
    // Markdown notes go into a directory; each note already there is asked about.
    if (job.format() == PageFormat::md) {
        struct stat st {};
        if (stat(hostPath(job.destination).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
        return finishNamed(job.destination, "non è una directory: operazione annullata."_cp);
    }
    // Overwriting the store it reads would destroy the diary.
    if (sameFile(job.destination, job.indexName) || sameFile(job.destination, job.archiveName))
        return finishNamed(job.destination, kStoreFileRefused);
    sayName(job.destination);
    say(": ");
    if (askOverwrite(kOverwriteQuestion) == 0) return finish(kCancelled);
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

// The selected pages: each 8 bytes, a key that is not a date written out kept apart.
struct PageList {
    std::vector<PagePlace> places;
    struct OddKey {
        uint32_t line;
        std::array<char, kPageKeyLength> text;
    };
    std::vector<OddKey> odd;  // in line order

    // The page's key and record, made when it is converted.
    PageEntry entry(const PagePlace& place) const {
        auto at = std::lower_bound(odd.begin(), odd.end(), place.line,
                                   [](const OddKey& k, uint32_t line) { return k.line < line; });
        const std::array<char, kPageKeyLength> key =
            at != odd.end() && at->line == place.line ? at->text : datedKey(place.value);
        return PageEntry{std::string(key.data(), key.size()), recordOffset(place.line)};
    }
};

// Reads the index into the list: 1, 0 when the file could not be read, or -1 when the list
// does not fit in memory (or its lines cannot be numbered in 32 bits).
int readPageList(const Job& job, DosFile& index, PageList& list) {
    try {
        // Sized once: a key line takes at least 13 bytes.
        const int64_t size = index.size();
        if (size < 0) return 0;
        list.places.reserve(static_cast<std::size_t>(size / (kPageKeyLength + 1) + 1));
        bool tooMany = false;
        int read = forEachIndexLine(index, [&](std::string_view line, int64_t number) {
            if (number > std::numeric_limits<uint32_t>::max()) {
                tooMany = true;
                return false;
            }
            if (line.size() != kPageKeyLength) return true;
            const int32_t value = keyDateValue(line);
            if (!job.takes(value)) return true;
            const uint32_t at = static_cast<uint32_t>(number);
            list.places.push_back(PagePlace{value, at});
            if (!isDatedKey(line)) {
                PageList::OddKey key{at, {}};
                std::copy(line.begin(), line.end(), key.text.begin());
                list.odd.push_back(key);
            }
            return true;
        });
        if (tooMany) return -1;
        return read == 0 ? 1 : 0;
    } catch (const std::bad_alloc&) {
        return -1;
    }
}

// The selected pages in date order. The index is read under the store's shared lock, so
// no append is seen half done; every line that is a key counts, each time it stands.
bool selectPages(const Job& job, PageList& list) {
    SourceFile index;
    DirLock lock;
    lockStore(lock, job.path, false);
    // A save that velmora left cut short is taken back before anything is read (where the
    // store cannot be written, it is read as it stands).
    diary::settleStore(lock, false, diary::storeFilesIn(job.path));
    if (index.open(job.indexName) != 0) return finishNamed(job.indexName, kReadFailed);
    int read = readPageList(job, index.file, list);
    lock.unlock();
    if (read < 0) {
        list = PageList{};
        return finish(kNoMemory);
    }
    if (read == 0) return finishNamed(job.indexName, kReadFailed);
    // The list is built at the front, so it holds the reverse of index order when sorted.
    std::reverse(list.places.begin(), list.places.end());
    sortByDate(list.places);
    return true;
}

bool stopWith(const PageExport& out, ExportResult result) {
    switch (result) {
        case ExportResult::ok:
            return true;
        case ExportResult::createFailed:
            return finishNamed(out.failedName, "creazione fallita!");
        case ExportResult::writeFailed:
            return finishNamed(out.failedName, "scrittura fallita!");
        case ExportResult::cancelled:
            return finish(kCancelled);
        case ExportResult::storeFile:
            return finishNamed(out.failedName, kStoreFileRefused);
    }
    return false;
}

// Every day's earlier versions, newest first: false when the history could not be read.
bool readVersions(const Job& job, std::map<std::string, std::vector<history::Entry>>& byDay) {
    std::vector<history::Entry> all;
    DirLock lock;
    lockStore(lock, job.path, false);
    if (history::listRecords(job.historyName, diary::kPageHistoryKind, all) != 0)
        return finishNamed(job.historyName, kReadFailed);
    for (auto it = all.rbegin(); it != all.rend(); ++it) byDay[it->subject].push_back(*it);
    return true;
}

// The day's versions that read back whole.
std::vector<PageVersionText> versionsOf(
    const Job& job, const std::map<std::string, std::vector<history::Entry>>& byDay,
    const PageEntry& entry) {
    std::vector<PageVersionText> out;
    auto day = byDay.find(entry.line);
    if (day == byDay.end()) return out;
    for (const history::Entry& v : day->second) {
        PageVersionText text{v.when, v.origin, {}};
        if (history::readPayload(job.historyName, diary::kPageHistoryKind, v, text.record.data()) ==
            0)
            out.push_back(std::move(text));
    }
    return out;
}

// Pages read through one list of record offsets: the list stays small however many pages
// there are.
constexpr std::size_t kPagesPerReading = 1 << 16;

// The last step: the status of the run.
int convertPages(const Job& job, const PageList& list) {
    std::map<std::string, std::vector<history::Entry>> versions;
    if (job.versions() && !readVersions(job, versions)) return 1;
    RecordBuffers buffers;
    std::vector<int64_t> offsets;
    const std::size_t pages = list.places.size();
    if (!buffers.obtain(pages)) return failed(kNoMemory);
    offsets.reserve(std::min(pages, kPagesPerReading));
    SourceFile archive;
    if (archive.open(job.archiveName) != 0) return failedNamed(job.archiveName, kReadFailed);
    PageExport out;
    out.format = job.format();
    out.destination = job.destination;
    out.storeFiles = {job.indexName, job.archiveName};
    if (!stopWith(out, beginExport(out))) return 1;

    ExportResult exported = ExportResult::ok;
    RecordsResult read = RecordsResult::done;
    for (std::size_t first = 0; first < pages && read == RecordsResult::done;
         first += kPagesPerReading) {
        // A holder that kept the lock past one wait is not waited for again.
        if (first > 0) {
            DirLock probe;
            if (lockStore(probe, job.path, false) == StoreLockResult::busy) setStoreLockWaitMs(0);
        }
        offsets.clear();
        for (std::size_t i = first; i < std::min(pages, first + kPagesPerReading); ++i)
            offsets.push_back(recordOffset(list.places[i].line));
        read = forEachRecord(buffers, archive.file, job.path, offsets,
                             [&](std::size_t i, const StoredRecord& record) {
                                 if (!recordHasText(record.bytes)) return true;
                                 if (job.query && !matchPage(*job.query, record.bytes).found)
                                     return true;
                                 const PageEntry entry = list.entry(list.places[first + i]);
                                 exported =
                                     exportPage(out, entry, record.bytes,
                                                job.versions() ? versionsOf(job, versions, entry)
                                                               : std::vector<PageVersionText>{});
                                 return exported == ExportResult::ok;
                             });
    }
    if (read == RecordsResult::readFailed) return failedNamed(job.archiveName, kReadFailed);
    if (!stopWith(out, exported) || !stopWith(out, endExport(out))) return 1;
    // Like a search that finds nothing: done, but a script must be able to tell.
    if (out.converted == 0) return failed("nessuna pagina convertita.");
    finish(kDone);
    return 0;
}

int run(int argc, const char* const* argv) {
    Job job;
    if (std::optional<int> ended = takeArguments(argc, argv, job)) return *ended;
    if (!askMissingNames(job)) return 1;
    say(kSeparator);
    if (!mayReplaceDestination(job) || !storeIsThere(job)) return 1;
    PageList list;
    if (!selectPages(job, list)) return 1;
    return convertPages(job, list);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    return run(argc, argv);
}
