// What the paginex program tests share: stores built in a temporary directory, the
// program run on them with a given standard input, and what it is expected to write.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace paginex_test {

namespace fs = std::filesystem;

using Bytes = std::string;

inline const std::string kSep = "\n--------------------------------------------\n";

inline Bytes fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline void writeFile(const fs::path& path, const Bytes& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A page record: the given lines (CP437 bytes) padded with spaces, in one colour.
inline Bytes record(const std::vector<std::string>& lines, uint8_t attr = 0x1F) {
    Bytes out;
    for (int row = 0; row < 20; ++row) {
        std::string text = row < static_cast<int>(lines.size()) ? lines[row] : "";
        text.resize(80, ' ');
        for (char c : text) {
            out += c;
            out += static_cast<char>(attr);
        }
    }
    return out;
}

// What paginex writes for a page: title, empty line, 20 lines of 80 characters, CR LF.
inline Bytes pageOut(const std::string& title, const std::vector<std::string>& lines) {
    Bytes out = title + "\r\n\r\n";
    for (int row = 0; row < 20; ++row) {
        std::string text = row < static_cast<int>(lines.size()) ? lines[row] : "";
        text.resize(80, ' ');
        out += text + "\r\n";
    }
    return out;
}

inline std::string checks(const std::string& dest = "out.txt", const std::string& dir = "ARKIV\\") {
    return "Indice " + dir + "120ASD12.IND: trovato.\nArchivio " + dir +
           "120ASD12.DAT: trovato.\ndestfile: " + dest + "\n" + kSep;
}

struct Result {
    int status = -1;
    std::string out, err;
    bool timedOut = false;
};

class Paginex : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "paginex-XXXXXX").string();
        ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
        root = tmpl;
        work = root / "w";
        fs::create_directories(work / "ARKIV");
    }
    void TearDown() override { fs::remove_all(root); }

    // Runs paginex with the input file as its standard input, or the terminal ttyName.
    pid_t start(const std::vector<std::string>& args, const std::string& input,
                const std::string& locale, const char* ttyName = nullptr) {
        writeFile(root / "stdin", input);
        fs::remove(root / "stdout");  // nothing of an earlier run is read as this one's
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(work.c_str()) != 0) _exit(126);
            if (ttyName) setsid();
            const std::string inName = ttyName             ? ttyName
                                       : stdinFrom.empty() ? (root / "stdin").string()
                                                           : stdinFrom;
            int in = open(inName.c_str(), ttyName ? O_RDWR : O_RDONLY);
            int out = open((root / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            int err = open((root / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            dup2(in, 0);
            dup2(out, 1);
            dup2(err, 2);
            std::vector<std::string> env = {"LC_ALL=" + locale, "LANG=" + locale,
                                            "PATH=/usr/bin:/bin"};
            env.insert(env.end(), extraEnv.begin(), extraEnv.end());
            std::vector<char*> argv{const_cast<char*>(PAGINEX_PATH)};
            for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
            argv.push_back(nullptr);
            std::vector<char*> envp;
            for (auto& e : env) envp.push_back(e.data());
            envp.push_back(nullptr);
            execve(PAGINEX_PATH, argv.data(), envp.data());
            _exit(127);
        }
        return pid;
    }
    Result finish(pid_t pid) {
        Result r;
        int status = 0;
        waitpid(pid, &status, 0);
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = fileBytes(root / "stdout");
        r.err = fileBytes(root / "stderr");
        return r;
    }
    // Waits for the run up to the deadline; one still running then is ended (by its pid)
    // and reported as timedOut.
    Result finishWithin(pid_t pid, std::chrono::milliseconds deadline) {
        const auto until = std::chrono::steady_clock::now() + deadline;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > until) {
                kill(pid, SIGKILL);
                Result r = finish(pid);
                r.timedOut = true;
                return r;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        Result r;
        r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = fileBytes(root / "stdout");
        r.err = fileBytes(root / "stderr");
        return r;
    }
    Result run(const std::vector<std::string>& args, const std::string& input = "",
               const std::string& locale = "C.UTF-8") {
        return finish(start(args, input, locale));
    }

    void store(const std::vector<std::pair<std::string, Bytes>>& pages) {
        Bytes index, archive;
        for (const auto& [key, rec] : pages) {
            index += key + "\r\n";
            archive += rec;
        }
        writeFile(work / "ARKIV" / "120ASD12.IND", index);
        writeFile(work / "ARKIV" / "120ASD12.DAT", archive);
    }
    // 10 March, 2 January and 5 February 1997, stored in that order.
    void threePages() {
        store({{"10031997.dat", record({"marzo"})},
               {"02011997.dat", record({"", "gennaio"})},
               {"05021997.dat", record({"febbraio", "", "riga tre"})}});
    }
    Bytes out() const { return fileBytes(work / "out.txt"); }
    bool outExists() const { return fs::exists(work / "out.txt"); }

    fs::path root, work;
    std::string stdinFrom;  // a file or device for the standard input instead of the text
    std::vector<std::string> extraEnv;  // NAME=value for the runs, beside the locale
};

inline const Bytes kJan = pageOut("02 Gennaio 1997", {"", "gennaio"});
inline const Bytes kFeb = pageOut("05 Febbraio 1997", {"febbraio", "", "riga tre"});
inline const Bytes kMar = pageOut("10 Marzo 1997", {"marzo"});

}  // namespace paginex_test
