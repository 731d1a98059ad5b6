// DOS names on the host. Names such as "ARKIV\120ASD12.DAT" are the system's own; each
// component is looked up without regard to case. Calls that fail set the last DOS error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Host path for a DOS-style name (already in the host encoding): backslashes are
// separators, existing components match without regard to case.
std::string hostPath(std::string_view name);
bool isPrinterName(std::string_view name);  // "lpt1" in any case

// The errno a failed call on path reports: a missing file whose folder is missing too is
// a missing path (DOS error 3, not 2).
int pathErrno(const std::string& path, int hostErrno);

bool fileExists(std::string_view name);
// The length of a file (stat, links followed): 0, or -1 with the DOS error (2: none).
int fileLength(std::string_view name, int64_t& length);
int makeDirectory(std::string_view name);  // 0, or -1
int deleteFile(std::string_view name);     // 0, or -1

// Flushes a directory's entries to the device (after a file in it was created or renamed).
// A file system that cannot sync a directory is no failure.
int syncDirectory(std::string_view directory);

// An fsync that failed with this errno only says the file system does not sync (some
// network and user-space file systems): what was written stands.
bool syncNotSupported(int hostErrno);

// Gives the file from the name to, replacing what stood there (one step on the device's
// directory): 0, or -1 with the DOS error set.
int renameFile(std::string_view from, std::string_view to);

// Free bytes for the user on the file system holding the directory (64 bits), -1 on
// failure (DOS error set).
int64_t hostFreeBytes(std::string_view directory);
