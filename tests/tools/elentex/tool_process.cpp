/*
 * Runs a program in a child process whose standard streams are files in a fresh scratch directory,
 * and returns what it wrote and how it ended. The input file is complete before the fork; the
 * child rebinds its descriptors, sets its environment and replaces itself with the program while
 * the parent polls. The output files are read once polling has ended, and the scratch directory is
 * removed last.
 */
#include "tests/tools/elentex/tool_process.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Together with the process id this keeps the names apart: the first run of process 412 uses
// "tool-412-1", the next "tool-412-2".
int runs = 0;  // scratch directories of this test process
constexpr int kHangLimitMs = 20000;

}  // namespace

ToolResult runTool(const std::string& program, const std::vector<std::string>& args,
                   const std::string& input, const std::filesystem::path& directory,
                   const std::string& locale, const std::vector<std::string>& env) {
    // Standard streams through files outside the tool's directory: no pipe can fill up.
    auto scratch = std::filesystem::temp_directory_path() /
                   ("tool-" + std::to_string(getpid()) + "-" + std::to_string(++runs));
    std::filesystem::create_directories(scratch);
    const auto inPath = scratch / "in", outPath = scratch / "out", errPath = scratch / "err";
    std::ofstream(inPath, std::ios::binary) << input;

    ToolResult result;
    pid_t pid = fork();
    if (pid == 0) {
        int in = open(inPath.c_str(), O_RDONLY);
        int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (in < 0 || out < 0 || err < 0 || chdir(directory.c_str()) != 0) _exit(127);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        setenv("LC_ALL", locale.c_str(), 1);
        // Applied after LC_ALL, so an entry naming LC_ALL overrides the locale argument. For
        // "HOME=" the sign is at 4 and the size is 5, so HOME is unset.
        for (const std::string& e : env) {
            std::size_t eq = e.find('=');
            if (eq + 1 == e.size())
                unsetenv(e.substr(0, eq).c_str());
            else
                setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
        }
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(program.c_str()));
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        // Returns only on failure. A relative program path is resolved against the directory
        // entered above, and PATH is not searched.
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    // A tool that hangs is ended (by its pid) after a generous limit, and fails the test.
    int status = 0;
    pid_t done = 0;
    for (int waited = 0; pid > 0 && (done = waitpid(pid, &status, WNOHANG)) == 0; ++waited) {
        // 2000 polls with 10 ms sleeps between them make at least 20 seconds. The blocking wait
        // after the kill reaps the child, so no zombie stays behind.
        if (waited == kHangLimitMs / 10) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            result.hung = true;
            break;
        }
        usleep(10000);
    }
    // A failed fork, a death by signal and a hang all leave the status at -1.
    if (!result.hung && done == pid && WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = slurp(outPath);
    result.err = slurp(errPath);
    std::error_code ec;
    std::filesystem::remove_all(scratch, ec);
    return result;
}
