// Lossless WebP pictures (the page's copy of the store keeps its pictures so, under their .png
// names): added from their header like a PNG, their pixels read at the first draw, the same
// pixels as the PNG they were made from, and a damaged one counted broken with one line.
#include <SDL.h>
#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/render_fixture.h"

using namespace stage;

namespace {

// A picture with every kind of pixel the game's pictures hold: opaque, half and fully
// transparent ones, the last with a colour of their own (kept by -exact, as the pack does).
stage::Color4B sample(int x, int y, bool opaque) {
    // Alpha is 0 wherever x and y leave the same remainder by 4, since 37x + 11y is then a
    // multiple of 4; elsewhere it varies. So (0, 0) and (1, 1) are clear and (1, 0) has alpha 29.
    // The result depends on the arguments alone, which lets the WebP and its PNG twin be written
    // separately from equal pixels.
    const uint8_t a = opaque ? 255 : uint8_t((x * 37 + y * 11) % 4 == 0 ? 0 : (x * 29 + y * 7) % 256);
    // The products wrap at 256 on purpose of the cast: x = 20 gives 260, stored as 4. Clear pixels
    // keep such colours too, as (4, 0) does with red 52.
    return stage::Color4B(uint8_t(x * 13), uint8_t(y * 17), uint8_t((x ^ y) * 9), a);
}

// Returns the encoded bytes, or an empty string if the import or the encoding fails; callers that
// depend on the picture assert that it is not empty.
std::string encodeWebp(int w, int h, bool opaque) {
    std::vector<uint8_t> rgba;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const stage::Color4B c = sample(x, y, opaque);
            rgba.insert(rgba.end(), {c.r, c.g, c.b, c.a});
        }
    WebPConfig config;
    WebPPicture picture;
    EXPECT_TRUE(WebPConfigInit(&config) && WebPPictureInit(&picture));
    config.lossless = 1;
    // Without this the encoder may change the colour under fully clear pixels, and the comparison
    // with the PNG would fail there.
    config.exact = 1;
    // Keeps the import in ARGB. The YUV form would lose colour before the lossless encoder saw it.
    picture.use_argb = 1;
    picture.width = w;
    picture.height = h;
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    picture.writer = WebPMemoryWrite;
    // The encoder passes its output to WebPMemoryWrite, which finds the buffer through this
    // pointer, so writer must live until WebPEncode returns.
    picture.custom_ptr = &writer;
    std::string out;
    if (WebPPictureImportRGBA(&picture, rgba.data(), w * 4) && WebPEncode(&config, &picture))
        out.assign(reinterpret_cast<const char*>(writer.mem), writer.size);
    // Both are released on the failure path as well; out holds its own copy by now.
    WebPPictureFree(&picture);
    WebPMemoryWriterClear(&writer);
    return out;
}

// Replaces whatever the file held. The stream closes on return, so the next read sees the new
// bytes; an empty string leaves a file of length zero.
void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// Copies a device texture's pixels, four bytes each. A null texture, a failed query or a failed
// lock gives an empty vector, so callers check for that before comparing: two failures would
// otherwise count as equal pictures.
std::vector<uint8_t> texturePixels(void* device) {
    std::vector<uint8_t> bytes;
    SDL_Texture* texture = static_cast<SDL_Texture*>(device);
    int w = 0, h = 0, pitch = 0;
    void* pixels = nullptr;
    if (!texture || SDL_QueryTexture(texture, nullptr, nullptr, &w, &h) != 0 ||
        SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return bytes;
    for (int y = 0; y < h; ++y) {
        // Rows are the pitch apart, which may be more than w * 4, so each is copied alone and the
        // padding stays out of the comparison.
        const uint8_t* row = static_cast<const uint8_t*>(pixels) + size_t(y) * size_t(pitch);
        bytes.insert(bytes.end(), row, row + size_t(w) * 4);
    }
    SDL_UnlockTexture(texture);
    return bytes;
}

class WebpTest : public render_test::RenderTest {};

TEST_F(WebpTest, AddedFromItsHeaderAndDrawnAsItsPng) {
    struct Case {
        const char* name;
        int w, h;
        bool opaque;
    };
    // The single pixel is (0, 0), which sample() makes fully clear, and 4096 is the widest side
    // still accepted.
    const Case cases[] = {{"with alpha", 37, 23, false}, {"opaque", 64, 48, true}, {"one pixel", 1, 1, false},
                          {"widest the game draws", 4096, 1, true}};
    int n = 0;
    for (const Case& c : cases) {
        const std::string webp = encodeWebp(c.w, c.h, c.opaque);
        ASSERT_FALSE(webp.empty()) << c.name;
        const std::string file = path("gfx/webp" + std::to_string(n) + ".png");
        // n moves on only here, after the WebP's name was built, so both files of a case share a
        // number.
        const std::string png = path("gfx/png" + std::to_string(n++) + ".png");
        writeFile(file, webp);
        render_test::writePicture(png, c.w, c.h, [&c](int x, int y) { return sample(x, y, c.opaque); });

        Texture2D* t = Texture2D::createWithFile(file);
        ASSERT_NE(t, nullptr) << c.name;
        EXPECT_EQ(t->getPixelsWide(), c.w) << c.name;
        EXPECT_EQ(t->getPixelsHigh(), c.h) << c.name;
        EXPECT_EQ(t->hasAlpha(), !c.opaque) << c.name;
        // Its pixels are read at the first draw: the file may still change until then.
        writeFile(file, encodeWebp(c.w, c.h, c.opaque));
        Texture2D* reference = Texture2D::createWithFile(png);
        ASSERT_NE(reference, nullptr) << c.name;
        // Asking for the device texture is what reads and decodes the file; until here only its
        // header was used.
        const std::vector<uint8_t> got = texturePixels(t->deviceTexture(*m_renderer));
        EXPECT_FALSE(got.empty()) << c.name;
        EXPECT_TRUE(got == texturePixels(reference->deviceTexture(*m_renderer))) << c.name;
    }
}

// Pictures of a scene are decoded side by side on worker threads.
TEST_F(WebpTest, DecodedTogetherAsOneByOne) {
    std::vector<Texture2D*> together, alone;
    for (int i = 0; i < 6; ++i) {
        const std::string webp = encodeWebp(20 + i, 10 + i, i % 2 == 0);
        // The same bytes go under two names, giving two separate textures: one goes through the
        // group and the other is decoded by itself when asked below.
        writeFile(path("gfx/together" + std::to_string(i) + ".png"), webp);
        writeFile(path("gfx/alone" + std::to_string(i) + ".png"), webp);
        together.push_back(Texture2D::createWithFile(path("gfx/together" + std::to_string(i) + ".png")));
        alone.push_back(Texture2D::createWithFile(path("gfx/alone" + std::to_string(i) + ".png")));
        ASSERT_NE(together.back(), nullptr);
        ASSERT_NE(alone.back(), nullptr);
    }
    // The sizes run from 20 x 10 to 25 x 15 and every other picture is opaque, so a result handed
    // to the wrong texture would not match.
    Texture2D::prepareTogether(*m_renderer, together);
    for (size_t i = 0; i < together.size(); ++i) {
        const std::vector<uint8_t> got = texturePixels(together[i]->deviceTexture(*m_renderer));
        EXPECT_FALSE(got.empty()) << i;
        EXPECT_TRUE(got == texturePixels(alone[i]->deviceTexture(*m_renderer))) << i;
    }
}

TEST_F(WebpTest, LargerThanTheGameDrawsIsRefusedFromItsHeader) {
    const std::string file = path("gfx/wide.png");
    // One pixel beyond the widest side accepted, with a height of 1, so only the width can be the
    // reason.
    writeFile(file, encodeWebp(4097, 1, true));
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Texture2D::createWithFile(file), nullptr);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("too large: 4097 x 1 pixels"), std::string::npos) << err;
}

TEST_F(WebpTest, DamagedIsBrokenWithOneLine) {
    const std::string sound = encodeWebp(32, 24, false);
    ASSERT_FALSE(sound.empty());
    const std::string cut = path("gfx/cut.png"), emptied = path("gfx/emptied.png");
    writeFile(cut, sound);
    writeFile(emptied, sound);
    // Both textures are made while their files are sound. Damaging the files first would test the
    // reading of the header instead of the later decoding.
    Texture2D* cutTexture = Texture2D::createWithFile(cut);
    Texture2D* emptiedTexture = Texture2D::createWithFile(emptied);
    ASSERT_NE(cutTexture, nullptr);
    ASSERT_NE(emptiedTexture, nullptr);
    writeFile(cut, sound.substr(0, sound.size() / 2));
    writeFile(emptied, "");
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(cutTexture->deviceTexture(*m_renderer), nullptr);
    EXPECT_EQ(emptiedTexture->deviceTexture(*m_renderer), nullptr);
    // A failure is remembered: asking again gives null once more and must not add a second line
    // for the file.
    EXPECT_EQ(cutTexture->deviceTexture(*m_renderer), nullptr) << "asked again";
    const std::string err = ::testing::internal::GetCapturedStderr();
    for (const std::string& file : {cut, emptied}) {
        // The full path is part of the text searched for, so each file's message is counted apart
        // from the other's and from words the decoder may print.
        const std::string line = "stage: cannot load picture " + file + " (";
        const size_t at = err.find(line);
        EXPECT_NE(at, std::string::npos) << file << "\n" << err;
        EXPECT_EQ(err.find(line, at + 1), std::string::npos) << file << ": said twice\n" << err;
    }
}

}  // namespace
