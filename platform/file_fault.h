// Test seams of the file layer: injected file faults, the printer and the free-space figure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

enum class FileOp {
    open,
    read,
    write,
    seek,
    flush,
    close,
    remove,
    mkdir,
    buffer,
    sync,
    truncate,
    rename
};
struct FileFault {
    FileOp op;
    std::string nameContains;  // case-insensitive; empty matches every name
    int hostErrno;             // e.g. EROFS, EACCES, EIO, ENOSPC, ENOMEM
    int skip = 0;              // matching calls that still succeed first
    int times = 1;             // failures, then the fault is spent; -1 for ever
    int64_t offset = -1;       // read/write: only a call covering this byte of the file
};
void injectFileFault(const FileFault& fault);
void clearFileFaults();

// Every call a fault can meet, as it is about to be made: the tests that kill a save at
// each call, or replay the writes it made, watch through this.
struct FileCall {
    FileOp op;
    std::string_view name;       // as the caller named the file; rename: the old name
    std::string_view newName;    // rename: the new name
    int64_t offset = -1;         // write: where it starts; truncate: the new length
    const void* data = nullptr;  // write: the bytes
    std::size_t size = 0;        // write: how many
};
using FileCallHook = void (*)(const FileCall& call);
void setFileCallHook(FileCallHook hook);  // nullptr: none

struct PrinterHooks {
    FILE* (*open)();      // nullptr: not ready
    int (*close)(FILE*);  // 0 when the page was taken
};
void setPrinterHooks(const PrinterHooks& hooks);  // {nullptr, nullptr}: the host spooler
using FreeSpaceHook = int64_t (*)();
void setFreeSpaceHook(FreeSpaceHook hook);  // nullptr: the host's figure

// The file layer's side of the seams.
// errno of an injected fault for this call, or 0. A fault bound to an offset only meets a
// read or write of length bytes covering that byte; start(context): where the call
// starts, asked only then (finding the position may cost a system call).
using FaultStart = int64_t (*)(void* context);
int injectedFault(FileOp op, std::string_view name, std::size_t length = 0,
                  FaultStart start = nullptr, void* context = nullptr);
// Tells the watcher of a call (see FileCall), when there is one.
bool fileCallsWatched();
void noteFileCall(const FileCall& call);
const PrinterHooks& printerHooks();
FreeSpaceHook freeSpaceHook();
