// Runs a command-line tool as a process: arguments, standard input, the environment's
// locale and working directory given; standard output, error and exit status collected.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ToolResult {
    int status = -1;    // exit status, or -1 when it did not exit normally
    bool hung = false;  // ended by the runner: it had not finished long after it should
    std::string out, err;
};

ToolResult runTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, const std::filesystem::path& directory,
                   const std::string& locale = "C.UTF-8",
                   const std::vector<std::string>& env = {});  // "NAME=VALUE"; "NAME=" unsets
