// Runs the built game as a child process and collects its exit status and output.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

struct ProgramResult {
    int status = -1;                               // exit status, or -1 when it did not exit
    std::string out, err;
};

inline std::string readWhole(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The files under root (links too, not folders), as paths relative to it.
inline std::set<std::string> filesUnder(const std::filesystem::path& root) {
    std::set<std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it)
        if (!it->is_directory()) files.insert(std::filesystem::relative(it->path(), root).string());
    return files;
}

// Width and height from a PNG's header, or 0 x 0.
inline std::pair<uint32_t, uint32_t> pngSize(const std::filesystem::path& file) {
    const std::string bytes = readWhole(file);
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return {0, 0};
    auto word = [&](size_t at) {
        uint32_t v = 0;
        for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {word(16), word(20)};
}

// Starts a child with its output in the given files; returns its pid (or -1).
inline pid_t startProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                          const std::filesystem::path& workDir, const std::filesystem::path& outFile,
                          const std::filesystem::path& errFile) {
    pid_t pid = fork();
    if (pid != 0) return pid;
    int out = open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(err, 2);
    if (chdir(workDir.c_str()) != 0) _exit(126);
    for (const std::string& e : env) {
        size_t eq = e.find('=');
        if (eq == std::string::npos) unsetenv(e.c_str());
        else setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    _exit(127);
}

// env: variables to set ("NAME=value") or to remove ("NAME" with no '='). A child still
// running after timeoutSeconds (0: no limit) is killed; its status is then -1.
inline ProgramResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env,
                                const std::filesystem::path& workDir, double timeoutSeconds = 0) {
    ProgramResult result;
    const std::filesystem::path outFile = workDir / "child.out", errFile = workDir / "child.err";
    pid_t pid = startProgram(args, env, workDir, outFile, errFile);
    if (pid < 0) return result;
    int status = 0;
    if (timeoutSeconds > 0) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(timeoutSeconds);
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                break;
            }
            usleep(20000);
        }
    } else {
        waitpid(pid, &status, 0);
    }
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    result.out = readWhole(outFile);
    result.err = readWhole(errFile);
    return result;
}

struct WorkDir {
    WorkDir() {
        char pattern[] = "/tmp/quorrin-desktop-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~WorkDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};
