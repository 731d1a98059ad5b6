// sincrex: velmora's diary or address book and a vdir folder (one .ics or .vcf file per
// item, the folder a sync program carries to a CalDAV or CardDAV server) kept in step both
// ways, against the state of the last run, under the data directory's lock.
#include <sys/stat.h>

#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "errors/error_state.h"
#include "platform/cp437.h"
#include "platform/data_dir.h"
#include "platform/dosfs.h"
#include "store/history/history_file.h"
#include "store/store_lock.h"
#include "store/sync/sync_state.h"
#include "tools/common/tool_failure.h"
#include "tools/common/tool_messages.h"
#include "tools/common/tool_options.h"
#include "tools/paginex/ask_overwrite.h"
#include "tools/sincrex/book_sync.h"
#include "tools/sincrex/diary_sync.h"
#include "tools/sincrex/sincrex_usage.h"

namespace {

// What the command line asks for. givenPath keeps a typed path apart from the default one, since
// main creates only the default when it is missing.
struct Arguments {
    bool book = false;
    std::string folder;
    std::string path;
    bool givenPath = false;
    bool journal = false;
};

[[noreturn]] void usageError(const std::string& message) {
    printSincrexUsage();
    printText(stderr, message);
    std::exit(1);
}

// Sorts the arguments into switches and names, then reads the names by position: diario or
// rubrica, the folder and, optionally, the data directory. Usage, help and version end the run at
// once with 0, a bad command line with 1.
Arguments takeArguments(int argc, char** argv) {
    Arguments args;
    SharedSwitches seen;
    std::vector<std::string> names;
    bool component = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        switch (sharedSwitch(arg, seen)) {
            case Shared::usage:
                printSincrexUsage();
                std::exit(0);
            case Shared::help:
                printSincrexHelp();
                std::exit(0);
            case Shared::version:
                printSincrexVersion();
                std::exit(0);
            case Shared::unknownOption:
                reportUnknownOption("sincrex", arg);
                std::exit(1);
            case Shared::skip:
                continue;
            case Shared::none:
                break;
        }
        // Only the first componente= is read as an option; a repeated one, or one met once
        // seen.namesOnly is set, counts as a name.
        if (auto value = optionValue(arg, "componente="); value && !component && !seen.namesOnly) {
            component = true;
            if (equalsNoCase(*value, "vjournal"))
                args.journal = true;
            else if (!equalsNoCase(*value, "vevent"))
                usageError("\ncomponente sconosciuto: " + std::string(*value) +
                           " (vevent o vjournal)...\n");
            continue;
        }
        names.emplace_back(arg);
    }
    if (names.size() < 2 || names[1].empty()) usageError(kMissingArgument);
    if (names.size() > 3) usageError(kBadCommandLine);
    if (equalsNoCase(names[0], "rubrica"))
        args.book = true;
    else if (!equalsNoCase(names[0], "diario"))
        usageError("\ndiario o rubrica? " + names[0] + "...\n");
    // The component concerns diary items only, so it is refused with rubrica rather than ignored.
    if (args.book && component) usageError(kBadCommandLine);
    args.folder = names[1];
    args.givenPath = names.size() > 2;
    args.path = args.givenPath ? names[2] : defaultDataDirPath();
    while (args.path.size() > 1 && (args.path.back() == '/' || args.path.back() == '\\'))
        args.path.pop_back();
    return args;
}

void say(const std::string& cp437Text) {
    printText(stdout, cp437Text + "\n");
}

// Flushes stdout first so that earlier output precedes the message. main calls it only while the
// lock is not held: std::exit does not run the destructors of main's locals.
[[noreturn]] void stop(const std::string& cp437Text) {
    std::fflush(stdout);
    printText(stderr, cp437Text + "\n");
    std::exit(1);
}

// realpath resolves links and relative parts and fails for a path that does not exist; the result
// is then empty, which callers must test. The buffer it allocates is freed here.
std::string absolute(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out = real;
    std::free(real);
    return out;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

int main(int argc, char** argv) {
    std::setlocale(LC_ALL, "");
    noteHardwareFaults();
    setCriticalErrorHook(onCriticalError);
    const Arguments args = takeArguments(argc, argv);
    const std::string what = args.book ? "sincrex: rubrica: " : "sincrex: diario: ";

    // The data directory: the store's own names ("ARKIV\...") resolve under its parent.
    if (!args.givenPath && !isDirectory(args.path)) {
        // VELMORA_DIR and its parents are made first, so that the data directory can be made
        // inside. An error here is ignored because makeDirectory's result decides.
        if (const char* home = std::getenv("VELMORA_DIR"); home && *home) {
            std::error_code error;
            std::filesystem::create_directories(home, error);
        }
        if (makeDirectory(args.path) != 0)
            stop(what + shownName(args.path) + ": path non trovato.");
    }
    const std::string data = absolute(args.path);
    if (data.empty() || !isDirectory(data))
        stop(what + shownName(args.path) + ": path non trovato.");
    const std::filesystem::path dataPath(data);
    // The name is checked after links are resolved: a link called dati to /x/ARKIV passes and
    // gives /x as the data root.
    if (!equalsNoCase(dataPath.filename().string(), "ARKIV"))
        stop(what + shownName(args.path) + ": il path deve essere una directory ARKIV.");
    setDataRoot(dataPath.parent_path().string());

    SyncRun run;
    // Resolved before the state name is derived from it, so that the same folder typed as a
    // relative path or through a link gives the same name. A missing folder stops the run before
    // the store is locked.
    run.folder = absolute(args.folder);
    run.shownFolder = shownName(args.folder);
    run.journal = args.journal;
    if (run.folder.empty() || !isDirectory(run.folder))
        stop(what + run.shownFolder + ": cartella non accessibile: nulla è stato fatto."_cp);
    run.stateName = syncStateName(args.book ? "rubrica" : "diario", run.folder);

    history::setOrigin("sincrex");
    // Held for the whole sync; any result but held ends the run. It comes after setDataRoot, since
    // "ARKIV" is a name under that root.
    StoreRunLock lock;
    if (lock.hold("ARKIV") != StoreLockResult::held)
        stop(what + shownName(args.path) + ": in uso da un altro programma, riprova più tardi."_cp);

    SyncReport report;
    const BookFiles files;
    const int result = args.book ? syncBook(run, files, report) : syncDiary(run, report);
    lock.release();
    // The lines are printed even when the sync failed, the counts only when it returned 0. A
    // refused item sets incomplete, so a run can print its counts and still end with 1.
    for (const std::string& line : report.lines) say(line);
    if (result == 0)
        say(what + "inviate " + std::to_string(report.sent) + ", ricevute " +
            std::to_string(report.received) + ", cancellate " + std::to_string(report.deleted) +
            ", conflitti " + std::to_string(report.conflicts));
    std::fflush(stdout);
    return result != 0 || report.incomplete ? 1 : 0;
}
