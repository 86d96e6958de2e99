// Where the asset store lies. The root is $QUORRIN_ASSETS, else the build tree's store, else
// the installed share/quorrin/assets. A missing file is not an error.
#pragma once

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

    // The rule for the root: the environment's value when set and not empty, else the build
    // tree's store when that folder exists, else the installed one.
    static std::string chooseAssetRoot(const char* environment, const std::string& buildTree,
                                       const std::string& installed);

private:
    FileUtils();
    std::string m_root;
};

}  // namespace stage
