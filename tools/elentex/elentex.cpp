// elentex: the address book of velmora as a text file, one twelve-line block per entry,
// or as vCards or CSV for other programs.
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_texts.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "store/book/address_record.h"
#include "store/book/book_history.h"
#include "store/book/entry_identity.h"
#include "tools/common/contact_write.h"
#include "tools/common/tool_arguments.h"
#include "tools/common/tool_failure.h"
#include "tools/common/tool_messages.h"
#include "tools/common/tool_options.h"
#include "tools/elentex/elentex_usage.h"
#include "tools/elentex/record_text.h"
#include "tools/paginex/ask_overwrite.h"

namespace {

// What the exit handler closes, whichever way the program ends.
struct Run {
    DosFile source;
    DosFile destination;
    std::string sourceName;
    std::string destinationName;
};
Run gRun;

void closeFiles() {
    gRun.source.close();
    gRun.destination.close();
    gRun.sourceName.clear();
    gRun.destinationName.clear();
}

[[noreturn]] void usageError(const char* message) {
    printUsage();
    std::fputs(message, stderr);
    std::exit(1);
}

// The error number of a failed read or write: the host's, unless it gave none or only
// a hardware failure (which would read "accesso negato").
int transferError(int fallback) {
    int number = lastDosError();
    return number == 0 || hardwareFaultSeen() ? fallback : number;
}

// The same file under two names (links, case, "./"): writing it would empty the book
// before it is read.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (stat(hostPath(a).c_str(), &sa) != 0 || stat(hostPath(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// In the order of formato='s values.
enum class Format { text, vcard, csv };

bool gWithDeleted = false;  // cancellati=si

Format takeArguments(int argc, char** argv) {
    const ToolCommandLine line{2, 2, {"testo", "vcf", "csv"}, "cancellati="};
    ToolArguments args;
    switch (examineToolArguments(argc, argv, line, args)) {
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
            reportUnknownOption("elentex", args.offending);
            std::exit(1);
        case Examined::badFormat:
            usageError(
                ("\nformato sconosciuto: " + args.offending + " (testo, vcf o csv)...\n").c_str());
        case Examined::badYesNo:
            usageError(("\ncancellati= vuole si o no: " + args.offending + "...\n").c_str());
        case Examined::missingName:
            usageError(kMissingArgument);
        case Examined::tooManyNames:
            usageError(kBadCommandLine);
        case Examined::run:
            break;
    }
    gRun.sourceName = args.names[0];
    gRun.destinationName = args.names[1];
    gWithDeleted = args.yes;
    return static_cast<Format>(args.format);
}

// The bytes of one entry in the chosen format.
std::string entryText(Format format, const AddressRecord& record) {
    switch (format) {
        case Format::vcard:
            return vcardOf(record);
        case Format::csv:
            return csvLine(record);
        case Format::text:
            break;
    }
    return dosText(recordBlock(record));
}

// The book history beside the book: the directory of its name, or the current one.
std::string historyBeside(const std::string& book) {
    const std::size_t slash = book.find_last_of("/\\");
    return (slash == std::string::npos ? std::string(".") : book.substr(0, slash)) + "/" +
           std::string(kBookHistoryName.substr(kBookHistoryName.rfind('\\') + 1));
}

std::string stampText(const history::Stamp& w, const char* format) {
    char text[96];
    std::snprintf(text, sizeof text, format, w.day, w.month, w.year, w.hour, w.minute, w.second);
    return text;
}

// One deleted or changed entry in the chosen format, with the time it left the book.
std::string deletedText(Format format, const BookHistoryEntry& kept, const AddressRecord& record) {
    switch (format) {
        case Format::vcard: {
            // A card of its own beside the entry's present one: its UID tells them apart.
            std::string card = vcardOf(record);
            const std::string uid = entryUid(record);
            const std::string stamp = stampText(kept.when, "%3$04d%2$02d%1$02dT%4$02d%5$02d%6$02d");
            if (auto at = card.find("UID:" + uid); at != std::string::npos)
                card.replace(at, 4 + uid.size(), "UID:cancellata-" + stamp + "-" + uid);
            card.insert(card.rfind("END:VCARD"), "X-VELMORA-CANCELLATA:" + stamp + "\r\n");
            return card;
        }
        case Format::csv: {
            std::string line = csvLine(record);
            line.insert(line.size() - 2,
                        "," + stampText(kept.when, "%3$04d-%2$02d-%1$02d %4$02d:%5$02d:%6$02d"));
            return line;
        }
        case Format::text:
            break;
    }
    return dosText(stampText(kept.when,
                             "cancellata o modificata il %02d/%02d/%04d alle "
                             "%02d:%02d:%02d da ") +
                   kept.origin + "\n" + recordBlock(record));
}

void askBeforeReplacing() {
    if (!fileExists(gRun.destinationName)) return;
    std::printf("%s: ", gRun.destinationName.c_str());
    if (!askOverwrite(kOverwriteQuestion)) {
        std::fflush(stdout);
        std::fputs("esecuzione terminata...\n", stderr);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(closeFiles);
    std::setlocale(LC_ALL, "");
    noteHardwareFaults();

    Format format = takeArguments(argc, argv);
    if (sameFile(gRun.sourceName, gRun.destinationName)) {
        std::fputs("sorgente e destinazione sono lo stesso file: esecuzione terminata...\n",
                   stderr);
        return 1;
    }
    askBeforeReplacing();

    if (gRun.source.open(gRun.sourceName, FileMode::readBinary) != 0)
        failWith(gRun.sourceName, lastDosError());
    if (gRun.destination.open(gRun.destinationName, FileMode::writeBinary) != 0)
        failWith(gRun.destinationName, lastDosError());

    int writeError = 0, readError = 0;
    // The deleted and changed entries, read before anything is written.
    std::vector<BookHistoryEntry> deleted;
    const std::string historyName = historyBeside(gRun.sourceName);
    if (gWithDeleted && listBookHistory(deleted, historyName) != 0)
        failWith(historyName, lastDosError() ? lastDosError() : kDosReadError);
    std::string header = csvHeader();
    if (gWithDeleted) header.insert(header.size() - 2, ",Cancellata");
    if (format == Format::csv && gRun.destination.writeText(header) != 0)
        writeError = transferError(kDosWriteError);
    // The whole book first: an entry's identity is given in view of all the others.
    std::vector<AddressRecord> records;
    AddressRecord record;
    int got = 0;
    while ((got = readRecord(gRun.source, record)) == 1) records.push_back(record);
    if (got < 0) readError = transferError(kDosReadError);
    giveIdentities(records);
    for (const AddressRecord& entry : records) {
        if (writeError) break;
        std::string text = entryText(format, entry);
        if (gWithDeleted && format == Format::csv) text.insert(text.size() - 2, ",");
        if (gRun.destination.writeText(text) != 0) writeError = transferError(kDosWriteError);
    }
    if (gWithDeleted && format == Format::text && !deleted.empty() && !writeError &&
        gRun.destination.writeText(dosText("\nVoci cancellate o modificate:\n\n")) != 0)
        writeError = transferError(kDosWriteError);
    for (const BookHistoryEntry& kept : deleted) {
        AddressRecord old;
        if (writeError) break;
        if (readBookHistoryEntry(kept, old, historyName) != 0) continue;  // damaged: passed over
        if (gRun.destination.writeText(deletedText(format, kept, old)) != 0)
            writeError = transferError(kDosWriteError);
    }

    // The text is on disk before "O.K." is said: a failed flush or close is a failure.
    if (!writeError && (gRun.destination.error() || gRun.destination.flush() != 0))
        writeError = transferError(kDosWriteError);
    if (!writeError && gRun.destination.close() != 0) writeError = transferError(kDosWriteError);
    if (writeError) failWith(gRun.destinationName, writeError);
    if (readError || gRun.source.error()) failWith(gRun.sourceName, readError ? readError : 25);
    gRun.source.close();

    std::puts(kDone);
    std::fflush(stdout);
    return 0;
}
