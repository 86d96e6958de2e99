// An installed game finds the asset store installed beside it, wherever the prefix is:
// <prefix>/bin/quorrin uses <prefix>/share/quorrin/assets.
#pragma once

#include <string>

namespace desktop {

// The asset folder of the installation the executable belongs to, or "" when there is none
// (e.g. the game runs from its build tree).
std::string installedAssetsBeside(const std::string& executable);

// Points the game at that folder unless $QUORRIN_ASSETS already names one. Call before
// anything loads a file.
void useInstalledAssets();

}  // namespace desktop
