// importex: contacts of other programs (vCard 2.1, 3.0, 4.0, or elentex's CSV) added to
// velmora's address book, under the data directory's lock, with the book's atomic save.
#include <sys/stat.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "errors/error_texts.h"
#include "platform/cp437.h"
#include "platform/data_dir.h"
#include "platform/dosfs.h"
#include "store/book/address_record.h"
#include "store/book/book_history.h"
#include "store/book/book_store.h"
#include "store/book/entry_identity.h"
#include "store/store_lock.h"
#include "tools/common/contact_read.h"
#include "tools/common/text_decode.h"
#include "tools/common/tool_arguments.h"
#include "tools/common/tool_failure.h"
#include "tools/common/tool_messages.h"
#include "tools/common/tool_options.h"
#include "tools/common/vcard_read.h"
#include "tools/importex/import_entry.h"
#include "tools/importex/importex_usage.h"
#include "tools/paginex/ask_overwrite.h"

namespace {

// A contacts file larger than this is no address book (photos included).
constexpr std::size_t kMaxSourceBytes = 64u << 20;
constexpr int kDosInvalidFormat = 11;
constexpr std::size_t kChunkBytes = 64u << 10;
constexpr std::size_t kHeadBytes = 4096;  // enough to tell vCard from CSV

struct Arguments {
    std::string source;
    std::string path;        // the directory that holds the book
    bool givenPath = false;  // typed by the user: never made, a typing error stays one
};

[[noreturn]] void usageError(const char* message) {
    printUsage();
    std::fputs(message, stderr);
    std::exit(1);
}

Arguments takeArguments(int argc, char** argv) {
    ToolArguments parsed;
    switch (examineToolArguments(argc, argv, ToolCommandLine{1, 2, {}, {}}, parsed)) {
        case Examined::usage:
            printUsage();
            std::exit(0);
        case Examined::help:
            printHelp();
            std::exit(0);
        case Examined::version:
            printVersion();
            std::exit(0);
        case Examined::unknownOption:
            reportUnknownOption("importex", parsed.offending);
            std::exit(1);
        case Examined::badFormat:  // importex takes no formato=
        case Examined::badYesNo:   // nor a si-or-no option
        case Examined::missingName:
            usageError(kMissingArgument);
        case Examined::tooManyNames:
            usageError(kBadCommandLine);
        case Examined::run:
            break;
    }
    Arguments args;
    args.source = parsed.names[0];
    args.givenPath = parsed.names.size() > 1;
    args.path = args.givenPath ? parsed.names[1] : defaultDataDirPath();
    // "ARKIV/" names the same directory; the book's name then reads "ARKIV/120asd12.rub".
    while (args.path.size() > 1 && (args.path.back() == '/' || args.path.back() == '\\'))
        args.path.pop_back();
    return args;
}

// The source, piece by piece, to take; it must be a regular file (the file layer refuses
// anything else).
template <typename Take>
void readSource(const std::string& name, Take take) {
    DosFile file;
    if (file.open(name, FileMode::readBinary) != 0) failWith(name, lastDosError());
    std::size_t total = 0;
    std::vector<char> chunk(kChunkBytes);
    for (;;) {
        long got = file.read(chunk.data(), static_cast<long>(chunk.size()));
        if (got < 0)
            failWith(name,
                     hardwareFaultSeen() || lastDosError() == 0 ? kDosReadError : lastDosError());
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
        if (total > kMaxSourceBytes) failWith(name, kDosNoMemory);
        take(std::string_view(chunk.data(), static_cast<std::size_t>(got)));
    }
}

// Whatever fails in reading the source fails before the directory is made or the book
// read; the head tells vCard from CSV.
std::string checkSource(const std::string& name) {
    std::string head;
    readSource(name, [&head](std::string_view piece) {
        if (head.size() < kHeadBytes)
            head.append(piece.substr(0, std::min(piece.size(), kHeadBytes - head.size())));
    });
    return head;
}

bool hasUtf8Mark(std::string_view piece) {
    return piece.substr(0, 3) == "\xEF\xBB\xBF";
}

bool isUtf16(std::string_view head) {
    return head.substr(0, 2) == "\xFF\xFE" || head.substr(0, 2) == "\xFE\xFF";
}

// Each card of a vCard source to take, as the source is read.
template <typename Take>
void readCards(const std::string& name, const std::string& head, Take take) {
    VcardStream stream;
    std::vector<Vcard> done;
    auto hand = [&done, &take] {
        for (const Vcard& card : done) take(card);
        done.clear();
    };
    if (isUtf16(head)) {  // turned into UTF-8 as a whole
        std::string bytes;
        readSource(name, [&bytes](std::string_view piece) { bytes.append(piece); });
        feedVcards(stream, decodeFile(bytes), done);
    } else {
        bool first = true;
        readSource(name, [&](std::string_view piece) {
            if (first && hasUtf8Mark(piece)) piece.remove_prefix(3);
            first = false;
            feedVcards(stream, piece, done);
            hand();
        });
    }
    finishVcards(stream, done);
    hand();
}

// How the CSV's text is decoded, which depends on all of it: a reading of its own.
TextKind csvKind(const std::string& name) {
    TextSniff sniff;
    bool first = true;
    readSource(name, [&](std::string_view piece) {
        if (first && hasUtf8Mark(piece)) piece.remove_prefix(3);
        first = false;
        sniffText(sniff, piece);
    });
    return sniffedKind(sniff);
}

// Each row of a CSV source to take, as the source is read.
template <typename Take>
CsvResult readCsvRows(const std::string& name, const std::string& head, TextKind kind, Take take) {
    std::vector<ContactFields> done;
    if (isUtf16(head)) {  // turned into UTF-8 as a whole
        std::string bytes;
        readSource(name, [&bytes](std::string_view piece) { bytes.append(piece); });
        const CsvResult result = readCsvContacts(bytes, done);
        for (const ContactFields& row : done) take(row);
        return result;
    }
    CsvStream stream;
    bool first = true;
    readSource(name, [&](std::string_view piece) {
        if (first && hasUtf8Mark(piece)) piece.remove_prefix(3);
        first = false;
        feedCsv(stream, decodeAs(piece, kind), done);
        for (const ContactFields& row : done) take(row);
        done.clear();
    });
    const CsvResult result = finishCsv(stream, done);
    for (const ContactFields& row : done) take(row);
    return result;
}

void say(const std::string& cp437Text) {
    printText(stdout, cp437Text);
}

// How a line names an entry: surname and name, else the company, else its place in the
// source.
std::string entryName(const AddressRecord& r, std::size_t index) {
    // Stored fields may end in blanks; a field of blanks alone comes back empty, so the next
    // choice is tried.
    auto trimmed = [&r](int field) {
        std::string_view t = fieldText(r, field);
        std::size_t end = t.find_last_not_of(' ');
        return std::string(end == std::string_view::npos ? std::string_view{}
                                                         : t.substr(0, end + 1));
    };
    std::string name = trimmed(1);
    std::string first = trimmed(2);
    if (!first.empty()) name += (name.empty() ? "" : " ") + first;
    if (name.empty()) name = trimmed(0);
    // The index counts from 0, so the third contact reads "contatto n. 3".
    if (name.empty()) name = "contatto n. " + std::to_string(index + 1);
    return name;
}

std::string codePoint(char32_t u) {
    // "U+", up to eight hex digits and the zero byte fit in 16.
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(u));
    return text;
}

// "troncato: Rossi Mario: nome (senza forma: U+2603), sito internet"
std::string cutLine(const ImportedEntry& e, std::size_t index) {
    std::string line = "troncato: " + entryName(e.record, index) + ": ";
    bool first = true;
    // Going by field rather than by loss names a field once, in the book's order, even when it was
    // both cut and short of characters.
    for (int f = 0; f < kFieldCount; ++f) {
        bool cut = false;
        for (int c : e.cutFields) cut = cut || c == f;
        std::string missing;
        for (auto [field, u] : e.noForm)
            if (field == f) missing += (missing.empty() ? "" : " ") + codePoint(u);
        if (!cut && missing.empty()) continue;
        if (!first) line += ", ";
        first = false;
        line += kFields[static_cast<std::size_t>(f)].label;
        if (!missing.empty()) line += " (senza forma: " + missing + ")";
    }
    return line + "\n";
}

// "scartato: Rossi Mario: EMAIL x2, NOTE, BDAY": what had no field, each name once.
std::string droppedLine(const ImportedEntry& e, std::size_t index) {
    std::vector<std::pair<std::string, int>> names;
    for (const std::string& name : e.droppedNames) {
        auto same = std::find_if(names.begin(), names.end(),
                                 [&name](const auto& n) { return n.first == name; });
        if (same == names.end())
            names.emplace_back(name, 1);
        else
            ++same->second;
    }
    std::string line = "scartato: " + entryName(e.record, index) + ": ";
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) line += ", ";
        line += cp437::fromUtf8(names[i].first);
        if (names[i].second > 1) line += " x" + std::to_string(names[i].second);
    }
    return line + "\n";
}

// What the run says of one entry, "" for nothing.
std::string entryLine(const ImportedEntry& e, Fate fate, std::size_t i) {
    std::string lines;
    switch (fate) {
        case Fate::added:
        case Fate::updated:
            if (!e.cutFields.empty() || !e.noForm.empty()) lines += cutLine(e, i);
            if (!e.droppedNames.empty()) lines += droppedLine(e, i);
            break;
        case Fate::full:
            lines = "non importato: " + entryName(e.record, i) + ": rubrica piena (" +
                    std::to_string(kMaxRecords) + " voci)\n";
            break;
        case Fate::blank:
            if (!e.noForm.empty()) {  // there was a name, in letters code page 437 lacks
                std::string missing;
                for (auto [field, u] : e.noForm) missing += " " + codePoint(u);
                lines = "non importato: " + entryName(e.record, i) +
                        ": nessun carattere in codice 437 (senza forma:" + missing + ")\n";
                break;
            }
            lines = "non importato: " + entryName(e.record, i) +
                    ": nessun dato per i campi della rubrica\n";
            break;
        case Fate::present:
            break;
    }
    return lines;
}

// The entries' lines wait until the book is written (a run that fails to write says only
// its failure, and one holding the lock never waits on a slow terminal): in memory up to a
// limit, past it in an unnamed temporary file, so that a large source costs no memory.
struct Spool {
    std::string held;
    std::FILE* file = nullptr;
    bool fileFailed = false;
};
constexpr std::size_t kSpoolBytes = 256u << 10;

void spool(Spool& s, const std::string& text) {
    s.held += text;
    if (s.held.size() < kSpoolBytes) return;
    if (!s.file && !s.fileFailed) s.file = std::tmpfile();
    if (s.file && std::fwrite(s.held.data(), 1, s.held.size(), s.file) == s.held.size()) {
        s.held.clear();
        return;
    }
    s.fileFailed = true;  // no room for them: said now rather than held
    say(s.held);
    s.held.clear();
}

void sayAll(Spool& s) {
    if (s.file) {
        std::rewind(s.file);
        std::vector<char> chunk(kChunkBytes);
        std::size_t got;
        while ((got = std::fread(chunk.data(), 1, chunk.size(), s.file)) > 0)
            say(std::string(chunk.data(), got));
        std::fclose(s.file);
        s.file = nullptr;
    }
    say(s.held);
    s.held.clear();
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(hostPath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The default directory is made as velmora makes it at its first start, VELMORA_DIR's
// directory with its parents, so that importex can come first on a new machine.
void makeDataDirectory(const std::string& path) {
    if (fileExists(path)) return;
    if (const char* home = std::getenv("VELMORA_DIR"); home && *home) {
        std::error_code error;  // a failure shows when ARKIV cannot be made in it
        std::filesystem::create_directories(home, error);
    }
    say("directory " + shownName(path) + " non trovata!\n");
    if (makeDirectory(path) != 0) failWith(path, lastDosError());
    say(shownName(path) + " ...creata.\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    history::setOrigin("importex");
    noteHardwareFaults();
    Arguments args = takeArguments(argc, argv);

    const std::string head = checkSource(args.source);
    const bool vcard = looksLikeVcard(head);
    // A CSV source is read through once to know it is one, before anything is made.
    const TextKind kind = vcard || isUtf16(head) ? TextKind::utf8 : csvKind(args.source);
    if (!vcard &&
        readCsvRows(args.source, head, kind, [](const ContactFields&) {}) != CsvResult::ok)
        failWith(args.source, kDosInvalidFormat);

    if (!args.givenPath) makeDataDirectory(args.path);
    if (!isDirectory(args.path)) failWith(args.path, kDosPathNotFound);
    const std::string bookName = args.path + "/120asd12.rub";
    const std::string freshName = args.path + "/120asd12.new";
    const std::string historyName = args.path + "/120asd12.cnc";
    const BookFiles files{args.path, bookName, freshName, historyName};

    // The book is read, decided on and written under one exclusive lock, so no other
    // program's save falls between.
    DirLock lock;
    if (lockStore(lock, args.path, true) != StoreLockResult::held) {
        std::fflush(stdout);
        printText(stderr, shownName(args.path) +
                              ": rubrica in uso da un altro programma, riprova " +
                              "più tardi.\n"_cp);
        return 1;
    }
    std::vector<AddressRecord> disk;
    if (readBookFile(disk, kMaxBookFileRecords, files) < 0) failWith(bookName, lastDosError());
    ImportMerge merge;
    startImport(merge, disk);
    Spool lines;
    std::size_t count = 0;
    bool refused = false;
    auto take = [&](const ContactFields& contact) {
        const ImportedEntry e = entryOfContact(contact);
        const Fate fate = mergeEntry(merge, e);
        refused = refused || fate == Fate::full || fate == Fate::blank;
        spool(lines, entryLine(e, fate, count++));
    };
    if (vcard)
        readCards(args.source, head, [&take](const Vcard& card) { take(fieldsOfVcard(card)); });
    else
        readCsvRows(args.source, head, kind, take);
    const std::vector<AddressRecord> book = mergedBook(merge);
    const bool changes = merge.added + merge.updated > 0;
    // An entry a card updates keeps its old form in the book history first (named as
    // the merge names the book's entries).
    if (changes && appendBookEntriesLocked(entriesLeaving(merge.disk, book), {}, historyName) !=
                       history::AppendResult::appended)
        failWith(historyName,
                 hardwareFaultSeen() || lastDosError() == 0 ? kDosWriteError : lastDosError());
    if (changes && writeBookFile(book, files) != 0)
        failWith(bookName,
                 hardwareFaultSeen() || lastDosError() == 0 ? kDosWriteError : lastDosError());
    lock.unlock();

    sayAll(lines);
    say("importati " + std::to_string(merge.added) + ", aggiornati " +
        std::to_string(merge.updated) + ", " + "già presenti "_cp + std::to_string(merge.present) +
        ", troncati " + std::to_string(merge.cut) + ", scartati " + std::to_string(merge.dropped) +
        "\n");
    std::fflush(stdout);
    return !changes && refused ? 1 : 0;
}
