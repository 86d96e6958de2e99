// Where the asset store lies. The root is $QUORRIN_ASSETS, else the build tree's store, else
// the installed share/quorrin/assets. A missing file is not an error.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace stage {

class FileUtils {
public:
    static FileUtils* getInstance();
    static void destroyInstance();                 // the next getInstance chooses the root again
    const std::string& getAssetRoot() const { return m_root; }
    void setAssetRoot(const std::string& root);
    std::string fullPathForFilename(const std::string& name) const;  // absolute names pass through
    bool isFileExist(const std::string& name) const;
    bool isAssetRootPresent() const;               // exists and holds assets
    bool isInMissingStore(const std::string& fullPath) const;

    // Writes bytes as the whole of path: into a temporary file beside it, flushed to the disk
    // and renamed over path only once complete (a device or a pipe is written straight into).
    // False with the reason on any failure; path is then as it was and no temporary file stays.
    static bool writeWholeFile(const std::string& path, const std::string& bytes, std::string& error);
    // The same with the bytes written by `write` as they come (no copy of the whole in memory):
    // it writes onto the open file descriptor and returns false on a failure, with the reason in
    // its second argument (left empty: errno's).
    static bool writeWholeFileWith(const std::string& path, const std::function<bool(int, std::string&)>& write,
                                   std::string& error);
    // Every byte onto fd, however many calls it takes; false with errno set on a failure.
    static bool writeAll(int fd, const void* data, size_t size);

    // The rule for the root: the environment's value when set and not empty, else the build
    // tree's store when that folder exists, else the installed one.
    static std::string chooseAssetRoot(const char* environment, const std::string& buildTree,
                                       const std::string& installed);

private:
    FileUtils();
    std::string m_root;
};

}  // namespace stage
