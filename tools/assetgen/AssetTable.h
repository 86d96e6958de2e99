// AssetTable: the entries of AssetList.h as data, and the production of one entry's bytes.
#pragma once

#include <string>
#include <vector>

#include "Encode.h"

namespace assetgen {

// Files copied from the system rather than drawn.
enum class Source { GameFont, FontLicence };

struct AssetEntry {
    const char* name;
    Image (*draw)();  // pictures
    Pcm (*synth)();   // sounds
    Source source;    // copies (when draw and synth are both null)
};

const std::vector<AssetEntry>& assetTable();

bool isJpeg(const std::string& name);

// Where the copied files come from (set from the command line or the build's defaults).
struct SystemFiles {
    std::string fontDirectory;
    std::string fontLicence;
};

// Produces the bytes of an entry; false (with a reason) when it cannot.
bool produce(const AssetEntry& entry, const SystemFiles& files, Bytes& out, std::string& error);

}  // namespace assetgen
