#include "platform/data_dir.h"

#include <strings.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace {

// Set once at start-up, before any file is opened.
std::string gRoot;

}  // namespace

void setDataRoot(std::string root) {
    gRoot = std::move(root);
}

const std::string& dataRoot() {
    return gRoot;
}

std::string useDataDirFromEnvironment() {
    namespace fs = std::filesystem;
    const char* value = std::getenv("VELMORA_DIR");
    if (!value || !*value) {
        setDataRoot("");
        return "";
    }
    std::error_code error;
    // Absolute, so that the name stays right whatever the current directory becomes.
    fs::path root = fs::absolute(value, error);
    if (error) root = value;
    fs::create_directories(root, error);  // a failure shows when ARKIV cannot be made in it
    if (fs::equivalent(root, fs::current_path(error), error)) {
        setDataRoot("");
        return "";
    }
    std::string name = root.lexically_normal().string();
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    setDataRoot(name);
    return name;
}

std::string underDataRoot(std::string path) {
    if (gRoot.empty() || path.empty() || path[0] == '/') return path;
    size_t end = path.find('/');
    std::string_view first = std::string_view(path).substr(0, end);
    if (first.size() != 5 || strncasecmp(first.data(), "arkiv", 5) != 0) return path;
    return gRoot + (gRoot == "/" ? "" : "/") + path;
}

std::string dataDirShownName() {
    return underDataRoot("ARKIV");
}

std::string defaultDataDirPath() {
    const char* home = std::getenv("VELMORA_DIR");
    if (!home || !*home) return "ARKIV";
    std::string dir = home;
    if (dir.back() != '/') dir += '/';
    return dir + "ARKIV";
}
