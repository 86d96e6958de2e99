/*
 * Resolves asset names against one root folder, and replaces regular files by renaming a finished
 * temporary over them. The root is chosen when the singleton is built and setAssetRoot can change
 * it later; lookups join names onto it, while the presence checks look at the disk afresh on each
 * call. The writing functions are static and use none of that state: writeWholeFile wraps its
 * bytes in a callback, and writeWholeFileWith opens and closes the descriptor around that
 * callback.
 */
#include "platform/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace stage {

namespace {

#ifndef QUORRIN_BUILD_ASSETS
#define QUORRIN_BUILD_ASSETS ""
#endif
#ifndef QUORRIN_INSTALLED_ASSETS
#define QUORRIN_INSTALLED_ASSETS "/usr/local/share/quorrin/assets"
#endif

bool isDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_directory(path, ec);
}

// "/data//" becomes "/data" but a lone "/" stays. Code that joins or compares against m_root
// relies on this, as it supplies the separating slash itself.
std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

FileUtils* s_instance = nullptr;

// The process's file creation mask, read without changing it (umask() would, for a moment,
// for every thread).
mode_t currentUmask() {
    // 022 stands when the status file cannot be opened or has no Umask line.
    mode_t mask = 022;
    if (std::FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[128];
        unsigned value;
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "Umask: %o", &value) == 1) mask = mode_t(value);
        std::fclose(f);
    }
    return mask;
}

}  // namespace

// Every byte into fd, however many calls it takes.
bool FileUtils::writeAll(int fd, const void* data, size_t size) {
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    // A short write only moves done forward: of 10 bytes, a call that takes 4 leaves 6 for the
    // next. Size 0 succeeds without a call.
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            // A write that returns 0 sets no errno, so one is supplied; callers turn errno into
            // the reason they report.
            if (n == 0) errno = EIO;
            return false;
        }
        done += size_t(n);
    }
    return true;
}

std::string FileUtils::chooseAssetRoot(const char* environment, const std::string& buildTree,
                                       const std::string& installed) {
    // The environment's folder is not checked for existence, so a wrong value is reported by the
    // constructor instead of silently giving way to another store.
    if (environment && *environment) return withoutTrailingSlash(environment);
    if (isDirectory(buildTree)) return withoutTrailingSlash(buildTree);
    return withoutTrailingSlash(installed);
}

FileUtils* FileUtils::getInstance() {
    if (!s_instance) s_instance = new FileUtils();
    return s_instance;
}

void FileUtils::destroyInstance() {
    delete s_instance;
    s_instance = nullptr;
}

FileUtils::FileUtils()
    : m_root(chooseAssetRoot(std::getenv("QUORRIN_ASSETS"), QUORRIN_BUILD_ASSETS, QUORRIN_INSTALLED_ASSETS)) {
    if (!isAssetRootPresent()) {
        std::printf("Asset folder %s not found or holds no assets: pictures, sounds and text will be missing "
                    "(set QUORRIN_ASSETS to the asset folder)\n", m_root.c_str());
        std::fflush(stdout);
    }
}

void FileUtils::setAssetRoot(const std::string& root) { m_root = withoutTrailingSlash(root); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return name;
    if (name.front() == '/') return name;
    if (m_root.empty()) return name;
    // Joined apart, since the general case would give "//name".
    if (m_root == "/") return "/" + name;
    return m_root + "/" + name;
}

bool FileUtils::isFileExist(const std::string& name) const {
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(fullPathForFilename(name), ec);
}

// A folder without assets is as good as none: nothing in it can be shown or heard. The store
// keeps its pictures, sounds and fonts at its top and in gfx/, sfx/ and fonts/.
bool FileUtils::isAssetRootPresent() const {
    if (!isDirectory(m_root)) return false;
    namespace fs = std::filesystem;
    std::error_code ec;
    // increment(ec) is used because ++ would throw on a read error; here an error ends the scan.
    for (fs::directory_iterator it(m_root, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name == "gfx" || name == "sfx" || name == "fonts") {
            // A plain file with one of these names does not count, while a folder does even when
            // empty.
            if (it->is_directory(ec)) return true;
            continue;
        }
        std::string extension = it->path().extension().string();
        if (extension.empty()) continue;
        // The extension comes with its dot: ".PNG" is compared as "png".
        extension.erase(0, 1);
        for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
        for (const char* kind : {"png", "jpg", "jpeg", "ogg", "wav", "mp3", "ttf"})
            if (extension == kind) return true;
    }
    return false;
}

// A file of a store that is missing as a whole was reported once at start; its pictures and
// fonts need no line each.
bool FileUtils::isInMissingStore(const std::string& fullPath) const {
    if (isAssetRootPresent()) return false;
    // The slash test keeps root "/data" from claiming "/database/a.png".
    return fullPath.size() > m_root.size() && fullPath.compare(0, m_root.size(), m_root) == 0 &&
           fullPath[m_root.size()] == '/';
}

bool FileUtils::writeWholeFile(const std::string& path, const std::string& bytes, std::string& error) {
    return writeWholeFileWith(
        path, [&bytes](int fd, std::string&) { return writeAll(fd, bytes.data(), bytes.size()); }, error);
}

bool FileUtils::writeWholeFileWith(const std::string& path, const std::function<bool(int, std::string&)>& write,
                                   std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path target(path);
    // A link is followed: the file it names is replaced, the link stays.
    if (fs::is_symlink(fs::symlink_status(target, ec))) {
        const fs::path resolved = fs::weakly_canonical(target, ec);
        if (!ec) target = resolved;
    }
    struct stat st;
    if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode)) {
            error = "it is a folder";
            return false;
        }
        // A device or pipe must keep its node, which a rename would replace.
        const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0) {
            error = std::strerror(errno);
            return false;
        }
        std::string why;
        const bool written = write(fd, why);
        // Saved before close, which may overwrite errno.
        const int writeErrno = errno;
        if (::close(fd) != 0 && written) {
            error = std::strerror(errno);
            return false;
        }
        if (!written) error = why.empty() ? std::strerror(writeErrno) : why;
        return written;
    }
    // The temporary shares the target's folder because rename cannot cross file systems. A bare
    // "a.txt" gives "./.a.txt.XXXXXX".
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::string temporary = (folder / ("." + target.filename().string() + ".XXXXXX")).string();
    // mkstemp fills in the X's in place, so temporary then holds the real name for the later
    // steps.
    const int fd = ::mkstemp(temporary.data());
    if (fd < 0) {
        error = std::strerror(errno);
        return false;
    }
    std::string why;
    // Flushed before the rename, so that after a crash the name does not lead to data that never
    // reached the disk.
    bool ok = write(fd, why) && ::fsync(fd) == 0;
    int failure = ok ? 0 : errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        failure = errno;
    }
    // The new file gets the permissions a newly created one would (mkstemp makes it private).
    if (ok) ::chmod(temporary.c_str(), 0666 & ~currentUmask());
    if (ok && ::rename(temporary.c_str(), target.c_str()) != 0) {
        ok = false;
        failure = errno;
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        // The callback's own reason wins over the errno text.
        error = why.empty() ? std::strerror(failure) : why;
    }
    return ok;
}

}  // namespace stage
