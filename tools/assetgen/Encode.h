// Encode: turns pictures and sample buffers into the file formats of the store
// (PNG, JPEG, WAV, Ogg Vorbis, MP3). Every encoder is deterministic: same input, same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Paint.h"

namespace assetgen {

using Bytes = std::vector<uint8_t>;

// Mono samples in -1..1 at a sample rate.
struct Pcm {
    int rate = 22050;
    std::vector<float> samples;
};

Bytes encodePng(const Image& image);
Bytes encodeJpeg(const Image& image, int quality = 90);
Bytes encodeWav(const Pcm& pcm);
// serial: the Ogg stream serial number, fixed per file so the output never changes.
Bytes encodeOgg(const Pcm& pcm, int serial, float quality = 0.4f);
Bytes encodeMp3(const Pcm& pcm, int kbps = 64);

bool writeFile(const std::string& path, const Bytes& bytes);
bool readFile(const std::string& path, Bytes& out);

}  // namespace assetgen
