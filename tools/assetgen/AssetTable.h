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

// Whether an entry is one of the looping themes (kept as MP3 in the store).
bool isTheme(const AssetEntry& entry);
// A theme as the browser's copy of the store keeps it: Ogg Vorbis made from the same samples,
// smaller than the MP3 at the quality a phone's speaker tells apart, and looping without the
// silence an MP3 encoder puts at both ends.
Bytes encodeWebTheme(const AssetEntry& entry);

}  // namespace assetgen
