// PNG and JPEG pictures decoded straight into 32-bit ARGB pixels (the format of the software
// renderer's textures), row by row into memory the caller owns: no decoded copy of the whole
// picture is ever made beside it. The pixels are the ones SDL_image's loader gives after a
// conversion to ARGB8888, so a picture looks the same whichever way it was read.
//
// Pure decoding: no SDL and no shared state, so several pictures may be decoded at once on
// worker threads. The browser build has neither library and reads every picture through
// SDL_image.
#pragma once

#include <cstdint>

namespace stage {

enum class PictureKind : uint8_t { Other, Png, Jpeg };

// Where the rows go: width x height pixels of 4 bytes, rows pitch bytes apart.
struct PixelTarget {
    unsigned char* pixels = nullptr;
    int pitch = 0;
    int width = 0;
    int height = 0;
};

enum class DecodeStatus : uint8_t {
    Done,      // every pixel written
    Failed,    // the file is damaged or unreadable: error says why
    Declined,  // not this size, or a kind decoded only the general way: nothing is promised of the pixels
};

struct DecodeResult {
    DecodeStatus status = DecodeStatus::Failed;
    bool hasAlpha = false;  // the picture may have see-through pixels
    bool damaged = false;   // Done, but part of the file was missing: error says what
    char error[256] = {};
};

// Decodes the picture at path (of the kind its header said) into target.
DecodeResult decodeIntoArgb(const char* path, PictureKind kind, const PixelTarget& target);

}  // namespace stage
