/*
 * Works out the asset folder from the path of the running program and passes it on through
 * QUORRIN_ASSETS, unless that already holds a non-empty value.
 */
#include "desktop/InstalledAssets.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace desktop {

std::string installedAssetsBeside(const std::string& executable) {
    if (executable.empty()) return "";
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path bin = fs::path(executable).parent_path();
    // /opt/q/bin/quorrin gives /opt/q/share/quorrin/assets; a program outside a folder named bin
    // gets "".
    if (bin.filename() != "bin") return "";
    const fs::path assets = bin.parent_path() / "share" / "quorrin" / "assets";
    if (!fs::is_directory(assets, ec)) return "";
    return assets.string();
}

void useInstalledAssets() {
    const char* chosen = std::getenv("QUORRIN_ASSETS");
    if (chosen && *chosen) return;
    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    // Without a readable link the environment stays as it was.
    if (ec) return;
    const std::string assets = installedAssetsBeside(self.string());
    if (!assets.empty()) setenv("QUORRIN_ASSETS", assets.c_str(), 1);
}

}  // namespace desktop
