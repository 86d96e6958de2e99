/*
 * Reads a script into memory within a size limit, and tells whether an output path would land on
 * something the run reads. InputFiles is filled first, by addStore and addScript, with canonical
 * paths and a label for each; overwrittenBy then compares an output with that list and returns the
 * label it hits. runInputs does the filling for a run, so the data folder must be chosen before it
 * is called.
 */
#include "desktop/OutputFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/Options.h"
#include "platform/UserDefault.h"

namespace desktop {

namespace fs = std::filesystem;

namespace {

// weakly_canonical resolves the links in the part of the path that exists, so an output not yet
// written still gets a comparable path. If that fails, the absolute path is only tidied as text.
std::string canonical(const std::string& path) {
    std::error_code ec;
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? fs::absolute(path, ec).lexically_normal().string() : p.string();
}

// settings.db, settings.db-wal, settings.db.corrupt, settings.db.corrupt.3-shm ...
bool isStoreFileName(const std::string& name) {
    const std::string base = "settings.db";
    if (name.compare(0, base.size(), base) != 0) return false;
    std::string rest = name.substr(base.size());
    if (rest.compare(0, 8, ".corrupt") == 0) {
        rest.erase(0, 8);
        if (!rest.empty() && rest[0] == '.') {
            // settings.db.corrupt.3-shm is cut to .3-shm, then to -shm, and is accepted;
            // settings.db.corrupt. has no digit after the dot and is not.
            size_t digits = 1;
            while (digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9') ++digits;
            if (digits == 1) return false;
            rest.erase(0, digits);
        }
    }
    return rest.empty() || rest == "-wal" || rest == "-shm" || rest == "-journal";
}

bool sameInode(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

}  // namespace

bool readScriptFile(const std::string& path, std::string& text, std::string& error) {
    const std::string shown = "cannot read script " + host::quoted(path) + ": ";
    // Without O_NONBLOCK, opening a pipe nobody writes to would wait for ever.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = shown + std::strerror(errno);
        return false;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        error = shown + std::strerror(errno);
        ::close(fd);
        return false;
    }
    // The check is made on the open descriptor, so it is about the very file that is read below.
    if (!S_ISREG(st.st_mode)) {
        error = shown + (S_ISDIR(st.st_mode) ? "it is a folder" : "not a regular file");
        ::close(fd);
        return false;
    }
    if (st.st_size > kMaxScriptBytes) {
        error = shown + "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
        ::close(fd);
        return false;
    }
    text.clear();
    text.reserve(size_t(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            error = shown + std::strerror(errno);
            ::close(fd);
            return false;
        }
        if (n == 0) break;
        text.append(buffer, size_t(n));
        // It may grow while it is read.
        if (static_cast<long long>(text.size()) > kMaxScriptBytes) {
            error = shown + "larger than " + std::to_string(kMaxScriptBytes >> 20) + " MB";
            ::close(fd);
            return false;
        }
    }
    ::close(fd);
    return true;
}

void InputFiles::addStore(const std::string& dataDir) {
    m_storeDir = canonical(dataDir);
    std::error_code ec;
    // A folder that is missing or cannot be listed adds no files; m_storeDir is set all the same.
    for (fs::directory_iterator it(m_storeDir, ec), end; !ec && it != end; it.increment(ec))
        if (isStoreFileName(it->path().filename().string()))
            m_files.emplace_back(it->path().string(), "the settings store");
}

void InputFiles::addScript(const std::string& path) {
    if (!path.empty()) m_files.emplace_back(canonical(path), "the script");
}

std::string InputFiles::overwrittenBy(const std::string& output) const {
    struct stat out;
    const bool exists = ::stat(output.c_str(), &out) == 0;
    const std::string path = canonical(output);
    for (const auto& [file, what] : m_files) {
        struct stat in;
        // Comparing inodes catches a hard link or a symbolic link to an input under another name.
        if (exists && ::stat(file.c_str(), &in) == 0 && sameInode(in, out)) return what;
        if (path == file) return what;
    }
    const fs::path p(path);
    // A companion file that does not exist yet, such as settings.db-journal, is in no list, so its
    // folder and name decide.
    if (!m_storeDir.empty() && p.parent_path().string() == m_storeDir &&
        isStoreFileName(p.filename().string()))
        return "the settings store";
    return "";
}

InputFiles runInputs(const std::string& script) {
    InputFiles inputs;
    inputs.addStore(stage::UserDefault::dataDir());
    inputs.addScript(script);
    return inputs;
}

}  // namespace desktop
