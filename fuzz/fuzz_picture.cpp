// Pictures fed random bytes: the game's own PNG and JPEG decoder, and the way a texture reads
// its file on a software renderer (the decoder first, SDL_image for the kinds it leaves, WebP
// among them, whose size is read from its header).
// Nothing may crash, overrun its rows or hang (run.sh gives each input ten seconds).
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/PictureDecoder.h"
#include "platform/Ref.h"
#include "platform/Renderer.h"
#include "platform/Texture2D.h"

namespace {

// Larger pictures only cost time here; the decoder's limits are the texture's (4096 a side).
constexpr int kLargestSide = 1024;

const std::string& inputFile() {
    // Under $TMPDIR, which run.sh points at a folder of the run's own.
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("quorrin-fuzz-picture-" + std::to_string(getpid())))
            .string();
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const bool png = size >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0;
    const bool jpeg = size >= 2 && data[0] == 0xFF && data[1] == 0xD8;
    const bool webp = size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WEBP", 4) == 0;
    // The game's pictures are PNG, JPEG and (in the page's copy of the store) WebP, and its own
    // SDL_image build reads nothing else; the system's, which this build links, would try every
    // format it knows (its XCF reader asks for gigabytes on a few random bytes), which is not
    // the game's to fuzz.
    if (!png && !jpeg && !webp) return -1;
    std::FILE* f = std::fopen(inputFile().c_str(), "wb");
    if (!f) return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    stage::Texture2D* texture = stage::Texture2D::createWithFile(inputFile());
    if (texture && texture->getPixelsWide() <= kLargestSide && texture->getPixelsHigh() <= kLargestSide) {
        const int w = texture->getPixelsWide(), h = texture->getPixelsHigh();
        if (w > 0 && h > 0 && !webp) {
            // Exactly the rows the picture needs, so that the address checker sees any overrun.
            std::vector<unsigned char> rows(size_t(w) * size_t(h) * 4);
            const stage::DecodeResult r = stage::decodeIntoArgb(
                inputFile().c_str(), png ? stage::PictureKind::Png : stage::PictureKind::Jpeg,
                stage::PixelTarget{rows.data(), w * 4, w, h});
            if (!std::memchr(r.error, 0, sizeof r.error)) __builtin_trap();
            if (r.damaged && r.status != stage::DecodeStatus::Done) __builtin_trap();
        }
        static std::unique_ptr<stage::Renderer> renderer = stage::Renderer::createOffscreen(16, 16);
        if (renderer) texture->deviceTexture(*renderer);
    }
    stage::AutoreleasePool::getInstance()->drain();
    return 0;
}
