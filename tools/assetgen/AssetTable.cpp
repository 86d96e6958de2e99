// AssetTable: builds the table from AssetList.h and encodes each entry by its file extension.
#include "AssetTable.h"

#include "Art.h"
#include "Sounds.h"

namespace assetgen {

const std::vector<AssetEntry>& assetTable() {
#define QUORRIN_PICTURE(name, ...) {name, [] { return __VA_ARGS__; }, nullptr, Source::GameFont},
#define QUORRIN_SOUND(name, ...) {name, nullptr, [] { return __VA_ARGS__; }, Source::GameFont},
#define QUORRIN_FILE(name, source) {name, nullptr, nullptr, source},
    static const std::vector<AssetEntry> table = {
#include "AssetList.h"
    };
#undef QUORRIN_PICTURE
#undef QUORRIN_SOUND
#undef QUORRIN_FILE
    return table;
}

static bool endsWith(const std::string& s, const char* suffix) {
    std::string t(suffix);
    return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool isJpeg(const std::string& name) { return endsWith(name, ".jpg"); }

// A fixed Ogg serial number per file (FNV-1a of the name), so the bytes never change between runs.
static int serialFor(const std::string& name) {
    uint32_t h = 2166136261u;
    for (unsigned char c : name) h = (h ^ c) * 16777619u;
    return (int)(h & 0x7fffffff);
}

bool produce(const AssetEntry& entry, const SystemFiles& files, Bytes& out, std::string& error) {
    std::string name = entry.name;
    if (entry.draw) {
        Image img = entry.draw();
        out = isJpeg(name) ? encodeJpeg(img) : encodePng(img);
    } else if (entry.synth) {
        Pcm pcm = entry.synth();
        if (endsWith(name, ".wav"))
            out = encodeWav(pcm);
        else if (endsWith(name, ".ogg"))
            out = encodeOgg(pcm, serialFor(name));
        else
            out = encodeMp3(pcm);
    } else {
        std::string from = entry.source == Source::GameFont ? gameFontFile(files.fontDirectory) : files.fontLicence;
        if (!readFile(from, out)) {
            error = "cannot read " + from;
            return false;
        }
    }
    if (out.empty()) {
        error = "encoding produced no data";
        return false;
    }
    return true;
}

bool isTheme(const AssetEntry& entry) { return entry.synth && endsWith(entry.name, ".mp3"); }

Bytes encodeWebTheme(const AssetEntry& entry) {
    // Vorbis quality 0.3: the lowest at which each theme, decoded, comes out at least as close to
    // its samples as the store's 64 kbit/s MP3 does (signal to noise), in about half the bytes.
    return encodeOgg(entry.synth(), serialFor(entry.name), 0.3f);
}

}  // namespace assetgen
