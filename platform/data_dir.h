// Where velmora's data directory ARKIV lives: in the current directory, or in the directory
// that VELMORA_DIR names, so that the same diary opens from anywhere. Only programs that
// opt in (velmora, importex's default) move ARKIV; names the user types for the other tools
// stay as typed.
#pragma once

#include <string>
#include <string_view>

// Reads VELMORA_DIR. Set and not empty, and not the current directory: that directory is
// created when missing (with its parents) and names beginning with ARKIV resolve under it
// from now on. Returns the directory that holds ARKIV, "" for the current one.
std::string useDataDirFromEnvironment();

// The directory names beginning with ARKIV resolve under ("" for the current directory).
void setDataRoot(std::string root);
const std::string& dataRoot();

// A host path (slashes) with the data root put in front when it begins with ARKIV, in any
// case, and is not absolute.
std::string underDataRoot(std::string path);

// The data directory as messages name it: "ARKIV", or ROOT/ARKIV elsewhere.
std::string dataDirShownName();

// The ARKIV a tool works on when none is typed: the one in VELMORA_DIR when it is set and
// not empty, else the current directory's ("ARKIV").
std::string defaultDataDirPath();
