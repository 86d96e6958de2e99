#include "platform/FileUtils.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <filesystem>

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

std::string withoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

FileUtils* s_instance = nullptr;

}  // namespace

std::string FileUtils::chooseAssetRoot(const char* environment, const std::string& buildTree,
                                       const std::string& installed) {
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
        std::printf("Asset folder %s not found or empty: pictures, sounds and text will be missing "
                    "(set QUORRIN_ASSETS to the asset folder)\n", m_root.c_str());
        std::fflush(stdout);
    }
}

void FileUtils::setAssetRoot(const std::string& root) { m_root = withoutTrailingSlash(root); }

std::string FileUtils::fullPathForFilename(const std::string& name) const {
    if (name.empty()) return name;
    if (name.front() == '/') return name;
    if (m_root.empty()) return name;
    if (m_root == "/") return "/" + name;
    return m_root + "/" + name;
}

bool FileUtils::isFileExist(const std::string& name) const {
    if (name.empty()) return false;
    std::error_code ec;
    return std::filesystem::is_regular_file(fullPathForFilename(name), ec);
}

// An empty folder is as good as none: nothing in it can be shown or heard.
bool FileUtils::isAssetRootPresent() const {
    if (!isDirectory(m_root)) return false;
    std::error_code ec;
    return std::filesystem::directory_iterator(m_root, ec) != std::filesystem::directory_iterator();
}

// A file of a store that is missing as a whole was reported once at start; its pictures and
// fonts need no line each.
bool FileUtils::isInMissingStore(const std::string& fullPath) const {
    if (isAssetRootPresent()) return false;
    return fullPath.size() > m_root.size() && fullPath.compare(0, m_root.size(), m_root) == 0 &&
           fullPath[m_root.size()] == '/';
}

}  // namespace stage
