// elentex: the address book of velmora as a text file, one twelve-line block per entry.
#include <sys/stat.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "addressbook/address_record.h"
#include "errors/error_texts.h"
#include "platform/cp437.h"
#include "platform/dosfs.h"
#include "tools/elentex/record_text.h"
#include "tools/elentex/usage.h"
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

bool gHardwareFault = false;

void closeFiles() {
    gRun.source.close();
    gRun.destination.close();
    gRun.sourceName.clear();
    gRun.destinationName.clear();
}

// The file layer reports host hardware failures here; elentex has no dialog for them,
// only a message about the file that failed.
void noteHardwareFault(uint16_t, uint16_t) {
    gHardwareFault = true;
}

// A name from the command line as the system's texts hold it (CP437), for messages.
std::string shownName(const std::string& name) {
    return terminalIsUtf8() ? cp437::fromUtf8(name) : name;
}

[[noreturn]] void failWith(const std::string& name, int number) {
    reportError(shownName(name).c_str(), number);
    std::exit(1);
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
    return number == 0 || gHardwareFault ? fallback : number;
}

// The same file under two names (links, case, "./"): writing it would empty the book
// before it is read.
bool sameFile(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    if (stat(hostPath(a).c_str(), &sa) != 0 || stat(hostPath(b).c_str(), &sb) != 0) return false;
    return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

bool isDirectory(DosFile& file) {
    struct stat st {};
    return fstat(fileno(file.handle()), &st) == 0 && S_ISDIR(st.st_mode);
}

void takeArguments(int argc, char** argv) {
    bool haveSource = false, haveDestination = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "/?") == 0 || std::strcmp(argv[i], "?") == 0) {
            printUsage();
            std::exit(0);
        }
        if (!haveSource) {
            gRun.sourceName = argv[i];
            haveSource = true;
        } else if (!haveDestination) {
            gRun.destinationName = argv[i];
            haveDestination = true;
        } else {
            usageError("\nlinea di comando errata...\n");
        }
    }
    if (!haveSource || !haveDestination) usageError("\nhai omesso un parametro obbligatorio...\n");
}

void askBeforeReplacing() {
    if (!fileExists(gRun.destinationName)) return;
    std::printf("%s: ", gRun.destinationName.c_str());
    if (!askOverwrite("file già esistente.\nVuoi sovrascriverlo?"_cp)) {
        std::fflush(stdout);
        std::fputs("esecuzione terminata...\n", stderr);
        std::exit(1);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::atexit(closeFiles);
    std::setlocale(LC_ALL, "");
    setCriticalErrorHook(noteHardwareFault);

    takeArguments(argc, argv);
    if (sameFile(gRun.sourceName, gRun.destinationName)) {
        std::fputs("sorgente e destinazione sono lo stesso file: esecuzione terminata...\n",
                   stderr);
        return 1;
    }
    askBeforeReplacing();

    if (gRun.source.open(gRun.sourceName, FileMode::readBinary) != 0)
        failWith(gRun.sourceName, lastDosError());
    // The host opens a directory for reading; the read would fail only after the
    // destination was made.
    if (isDirectory(gRun.source)) failWith(gRun.sourceName, kDosAccessDenied);
    if (gRun.destination.open(gRun.destinationName, FileMode::writeBinary) != 0)
        failWith(gRun.destinationName, lastDosError());

    int writeError = 0, readError = 0;
    AddressRecord record;
    int got;
    while ((got = readRecord(gRun.source, record)) == 1) {
        if (gRun.destination.writeText(dosText(recordBlock(record))) != 0) {
            writeError = transferError(kDosWriteError);
            break;
        }
    }
    if (got < 0) readError = transferError(kDosReadError);

    // The text is on disk before "O.K." is said: a failed flush or close is a failure.
    if (!writeError && (gRun.destination.error() || gRun.destination.flush() != 0))
        writeError = transferError(kDosWriteError);
    if (!writeError && gRun.destination.close() != 0) writeError = transferError(kDosWriteError);
    if (writeError) failWith(gRun.destinationName, writeError);
    if (readError || gRun.source.error()) failWith(gRun.sourceName, readError ? readError : 25);
    gRun.source.close();

    std::puts("O.K.");
    std::fflush(stdout);
    return 0;
}
