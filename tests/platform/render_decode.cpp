// Pictures decoded straight into their textures: the pixels equal what SDL_image's picture
// gives once converted to ARGB8888, byte for byte, for every picture of the game and for the
// PNG and JPEG kinds the files may be; damaged files are counted broken with one line (a JPEG cut
// short is drawn as far as it goes, as before, and said to be damaged).
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <jpeglib.h>
#include <png.h>
// clang-format on

#include "platform/PictureDecoder.h"
#include "platform/render_fixture.h"

using namespace stage;

namespace {

// ---- reading pixels back ---------------------------------------------------------------------

struct Pixels {
    // Stays false when there is no texture or it cannot be locked, which tells a failure from a
    // picture that is merely empty.
    bool made = false;
    // The locked pixels do not tell this; the callers fill it in from the surface, the texture or
    // the decoder's result.
    bool alpha = false;
    int w = 0, h = 0;
    std::vector<uint8_t> bytes;  // w * 4 a row, no padding
};

// Copies a texture's pixels out through a lock, which SDL grants only to streaming textures. A
// null device or a failed lock gives a result with made still false.
Pixels lockedPixels(void* device) {
    Pixels p;
    if (!device) return p;
    SDL_Texture* texture = static_cast<SDL_Texture*>(device);
    Uint32 format = 0;
    SDL_QueryTexture(texture, &format, nullptr, &p.w, &p.h);
    // All comparisons below count four bytes a pixel in this format's order.
    EXPECT_EQ(format, Uint32(SDL_PIXELFORMAT_ARGB8888));
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return p;
    p.made = true;
    for (int y = 0; y < p.h; ++y) {
        // The texture's pitch may be larger than w * 4, so each row is found by the pitch and only
        // its pixels are copied.
        const uint8_t* row = static_cast<const uint8_t*>(pixels) + size_t(y) * size_t(pitch);
        p.bytes.insert(p.bytes.end(), row, row + size_t(p.w) * 4);
    }
    SDL_UnlockTexture(texture);
    return p;
}

// What the general path gives: SDL_image's picture, converted into a texture by the renderer.
Pixels referencePixels(Renderer& renderer, const std::string& path) {
    SDL_Surface* s = IMG_Load(path.c_str());
    if (!s) return Pixels();
    // A palette counts as alpha even if all its entries are opaque, and so does a colour key. The
    // surface must still exist here, as it is freed below.
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(s->format->format) || s->format->palette || SDL_HasColorKey(s);
    void* device = renderer.createDeviceTexture(s);
    SDL_FreeSurface(s);
    // The pixels are copied before the texture is destroyed; the result owns its bytes.
    Pixels p = lockedPixels(device);
    p.alpha = alpha;
    renderer.destroyDeviceTexture(device);
    return p;
}

// What the game gets: a texture of the cache's kind, drawn by this renderer.
Pixels gamePixels(Renderer& renderer, const std::string& path) {
    Texture2D* t = Texture2D::createWithFile(path);
    if (!t) return Pixels();
    // Asking for the device texture makes the pixels and may read a changed file anew, so hasAlpha
    // is asked only afterwards.
    Pixels p = lockedPixels(t->deviceTexture(renderer));
    p.alpha = t->hasAlpha();
    return p;
}

// The decoder alone, into rows wider than the picture (a texture's pitch may be).
DecodeResult decodeAlone(const std::string& path, PictureKind kind, int w, int h, Pixels& out) {
    // Twelve spare bytes end each row: a picture 37 wide gets a pitch of 160 where its pixels need
    // 148. A decoder that took the pitch for w * 4 would shift the rows.
    const int pitch = w * 4 + 12;
    // The filler is not zero, so a pixel the decoder leaves unwritten shows up as a difference
    // instead of passing for a clear one.
    std::vector<uint8_t> buffer(size_t(pitch) * size_t(h), 0xAB);
    const DecodeResult r = decodeIntoArgb(path.c_str(), kind, PixelTarget{buffer.data(), pitch, w, h});
    out = Pixels();
    // A declined or failed decode leaves made false, although the buffer is copied out all the
    // same.
    out.made = r.status == DecodeStatus::Done;
    out.alpha = r.hasAlpha;
    out.w = w;
    out.h = h;
    // Drops the spare bytes of each row, so the result compares directly with what lockedPixels
    // gives.
    for (int y = 0; y < h; ++y)
        out.bytes.insert(out.bytes.end(), buffer.begin() + size_t(y) * size_t(pitch),
                         buffer.begin() + size_t(y) * size_t(pitch) + size_t(w) * 4);
    return r;
}

// The first pixel that differs, for the failure message.
std::string firstDifference(const Pixels& a, const Pixels& b) {
    // Sizes come first, because the position below is worked out from one width for both pictures.
    if (a.w != b.w || a.h != b.h)
        return std::to_string(a.w) + "x" + std::to_string(a.h) + " against " + std::to_string(b.w) + "x" +
               std::to_string(b.h);
    for (size_t i = 0; i < a.bytes.size() && i < b.bytes.size(); ++i)
        if (a.bytes[i] != b.bytes[i]) {
            // With a width of 37, byte 150 belongs to pixel 37, which is (0, 1), and is its byte
            // 2.
            const size_t px = i / 4;
            return "pixel (" + std::to_string(px % size_t(a.w)) + ", " + std::to_string(px / size_t(a.w)) +
                   ") byte " + std::to_string(i % 4) + ": " + std::to_string(a.bytes[i]) + " against " +
                   std::to_string(b.bytes[i]);
        }
    // Also reached when one buffer is just a shorter beginning of the other, so an empty text
    // alone does not prove equality.
    return "";
}

// ---- making pictures of every kind -----------------------------------------------------------

struct PngKind {
    const char* name;
    int colourType;
    int bitDepth;
    bool interlaced;
    int transparency;  // 0 none, 1 one clear entry or colour, 2 graded
    // Indices then run over all values of the bit depth (for 8 bits 0 to 255) instead of stopping
    // at the last entry.
    bool pastPalette = false;  // palette pixels also use indices the palette does not have
};

// A sample of channel c at (x, y), of the given bit depth: a pattern that meets every level
// and, at 16 bits, low bytes unlike the high ones.
unsigned sampleAt(int x, int y, int c, int bitDepth) {
    // For (1, 0) and channel 0, v is 37. At 4 bits that gives 37 & 15 = 5; at 16 bits the high
    // byte is 37 and the low byte (37 * 29 + 11) & 255 = 60, so the sample is 0x253C.
    const unsigned v = unsigned(x * 37 + y * 91 + c * 53 + (x * y) % 7);
    if (bitDepth == 16) return ((v & 0xFF) << 8) | ((v * 29 + 11) & 0xFF);
    return v & ((1u << bitDepth) - 1);
}

// Palette entries: twelve colours, entry 7 the same colour as entry 2 (the one made clear).
png_color paletteEntry(int i) {
    // Both entries look alike but only entry 2 is made clear, so a decoder that clears by colour
    // instead of by index gives other pixels.
    if (i == 7) i = 2;
    return png_color{png_byte(i * 20), png_byte(255 - i * 13), png_byte((i * 71) & 0xFF)};
}

// Holds the libpng calls apart from writePng: an error jumps out of libpng, and a jump must not
// skip C++ destructors. The locals here are plain data, and the row storage belongs to the caller.
bool writePngRows(std::FILE* f, const PngKind& kind, int w, int h, std::vector<png_bytep>& rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng reports an error by jumping back to this point, so it has to be set before the first
    // call that can fail. The same branch handles a struct that could not be created.
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, f);
    png_set_check_for_invalid_index(png, 0);  // pictures with indices past the palette are wanted too
    png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), kind.bitDepth, kind.colourType,
                 kind.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // The palette may not exceed what the bit depth can index: 2 entries at 1 bit, 4 at 2 bits and
    // 12 from 4 bits on.
    const int entries = std::min(12, 1 << kind.bitDepth);
    png_color palette[12];
    for (int i = 0; i < 12; ++i) palette[i] = paletteEntry(i);
    if (kind.colourType == PNG_COLOR_TYPE_PALETTE) png_set_PLTE(png, info, palette, entries);
    png_byte alphas[12] = {255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    // Only the first eight values are written; PNG treats palette entries beyond the end of this
    // list as opaque.
    png_byte graded[12] = {0, 128, 255, 64, 200, 0, 17, 255};
    png_color_16 colour{};
    // The clear colour is the sample at (0, 0), so even the 1x1 picture has a pixel that matches
    // it.
    colour.red = png_uint_16(sampleAt(0, 0, 0, kind.bitDepth));
    colour.green = png_uint_16(sampleAt(0, 0, 1, kind.bitDepth));
    colour.blue = png_uint_16(sampleAt(0, 0, 2, kind.bitDepth));
    colour.gray = png_uint_16(sampleAt(0, 0, 0, kind.bitDepth));
    // For a palette the transparency chunk is a list of alphas by index; for grey and RGB it is a
    // single colour. The graded list is used with palette pictures only.
    if (kind.transparency == 1 && kind.colourType == PNG_COLOR_TYPE_PALETTE)
        png_set_tRNS(png, info, alphas, std::min(entries, 12), nullptr);
    else if (kind.transparency == 2)
        png_set_tRNS(png, info, graded, std::min(entries, 8), nullptr);
    else if (kind.transparency == 1)
        png_set_tRNS(png, info, nullptr, 0, &colour);
    png_write_info(png, info);
    // The rows hold one byte per sample; this has libpng pack them to 1, 2 or 4 bits as it writes.
    if (kind.bitDepth < 8) png_set_packing(png);
    // Takes the whole picture at once, so that libpng can make the passes of an interlaced file
    // itself.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

void writePng(const std::string& path, const PngKind& kind, int w, int h) {
    const int channels = kind.colourType == PNG_COLOR_TYPE_RGB          ? 3
                         : kind.colourType == PNG_COLOR_TYPE_RGB_ALPHA  ? 4
                         : kind.colourType == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                                                                        : 1;
    const int bytesPerSample = kind.bitDepth == 16 ? 2 : 1;
    const int entries = std::min(12, 1 << kind.bitDepth);
    // Sized in full here and not resized later, since the row pointers handed to libpng point into
    // it.
    std::vector<std::vector<png_byte>> data(size_t(h),
                                            std::vector<png_byte>(size_t(w * channels * bytesPerSample)));
    std::vector<png_bytep> rows;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < channels; ++c) {
                unsigned v = sampleAt(x, y, c, kind.bitDepth);
                // Palette samples are indices. With 12 entries, (5, 3) gives 14 % 12 = 2, the
                // clear one; past the palette at 4 bits the remainder is by 16, so 12 to 15 occur
                // and have no entry.
                if (kind.colourType == PNG_COLOR_TYPE_PALETTE)
                    v = unsigned(x + y * 3) % unsigned(kind.pastPalette ? std::min(256, 1 << kind.bitDepth) : entries);
                png_byte* at = &data[size_t(y)][size_t((x * channels + c) * bytesPerSample)];
                // PNG stores 16-bit samples with the high byte first, so 0x253C is laid down as
                // 0x25, 0x3C whatever the machine's own order.
                if (bytesPerSample == 2) {
                    at[0] = png_byte(v >> 8);
                    at[1] = png_byte(v);
                } else {
                    at[0] = png_byte(v);
                }
            }
        rows.push_back(data[size_t(y)].data());
    }
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    const bool written = writePngRows(f, kind, w, h, rows);
    // Closed before the result is checked, so the file does not stay open when the assertion
    // leaves the function.
    std::fclose(f);
    ASSERT_TRUE(written) << path;
}

struct JpegKind {
    const char* name;
    int components;  // 1 grey, 3 colour, 4 CMYK
    // 2 gives 4:2:0, with colour halved in both directions, and 1 gives 4:4:4. It is used for
    // three components only.
    int sampling;    // horizontal and vertical factor of the luma
    bool progressive;
    // 0 writes no restart markers; 1 puts one after each row of blocks.
    int restartRows;
};

void writeJpeg(const std::string& path, const JpegKind& kind, int w, int h) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    // The library's standard handler ends the process on a fatal error, so no error return has to
    // be dealt with below.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = kind.components;
    info.in_color_space = kind.components == 1 ? JCS_GRAYSCALE : kind.components == 3 ? JCS_RGB : JCS_CMYK;
    // Needs the input colour space set above, and overwrites the coding parameters, so quality,
    // sampling, progression and restarts must come after it.
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    if (kind.components == 3) {
        // Only the luma factor is set; the colour components keep the default of 1, which makes 2
        // here mean half their resolution.
        info.comp_info[0].h_samp_factor = kind.sampling;
        info.comp_info[0].v_samp_factor = kind.sampling;
    }
    if (kind.progressive) jpeg_simple_progression(&info);
    info.restart_in_rows = kind.restartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<JSAMPLE> row(size_t(w * kind.components));
    // next_scanline is moved on by jpeg_write_scanlines, which both numbers the row and ends the
    // loop.
    while (info.next_scanline < info.image_height) {
        const int y = int(info.next_scanline);
        // A slope with a chequerboard of 4-pixel squares on top, which gives the encoder both
        // smooth areas and hard edges. At (4, 0), channel 0, the sample is 36 + 90 = 126.
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < kind.components; ++c)
                row[size_t(x * kind.components + c)] =
                    JSAMPLE((x * 9 + y * 5 + c * 80 + ((x / 4 + y / 4) % 2) * 90) & 0xFF);
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    // Writes out what is still buffered and the end marker, so it has to come before the destroy
    // and the close.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
}

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// The CRC-32 that closes each PNG chunk, worked out bit by bit; it lets a changed header pass the
// checksum test, so the claimed size itself is what gets tried.
uint32_t crc32Of(const std::string& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char b : bytes) {
        crc ^= b;
        // The bracket 0 - (crc & 1) is all ones when the lowest bit is set and 0 otherwise, so the
        // polynomial is applied without a branch.
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// PNG writes its numbers with the high byte first: 300 becomes 00 00 01 2C.
std::string bigEndian(uint32_t v) {
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
}

class DecodeTest : public render_test::RenderTest {
protected:
    // The pixels the game gets equal the general path's, and the alpha flag too.
    void expectSameAsGeneralPath(const std::string& file, const std::string& label) {
        const Pixels expected = referencePixels(*m_renderer, file);
        const Pixels got = gamePixels(*m_renderer, file);
        // Separates a picture the reference cannot read from a wrong decode. The assertion leaves
        // only this helper; the calling loop goes on with its next picture.
        ASSERT_TRUE(expected.made) << label << ": SDL_image cannot read it: " << IMG_GetError();
        ASSERT_TRUE(got.made) << label;
        EXPECT_EQ(got.alpha, expected.alpha) << label;
        // Compared as one truth value, so that a failure names the first differing pixel instead
        // of printing two whole buffers.
        EXPECT_TRUE(got.bytes == expected.bytes) << label << ": " << firstDifference(got, expected);
    }
};

// ---- the game's own pictures -----------------------------------------------------------------

// Every PNG and JPEG of the built asset store goes the direct way and gives the same bytes.
TEST_F(DecodeTest, EveryPictureOfTheGameDecodesAsTheGeneralPathDoes) {
    int pictures = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(QUORRIN_ASSET_DIR)) {
        const std::string ext = entry.path().extension().string();
        const PictureKind kind = ext == ".png"                       ? PictureKind::Png
                                 : (ext == ".jpg" || ext == ".jpeg") ? PictureKind::Jpeg
                                                                     : PictureKind::Other;
        // The extension is compared as written, so a name ending in capitals is passed over too.
        if (kind == PictureKind::Other) continue;
        const std::string file = entry.path().string();
        const Pixels expected = referencePixels(*m_renderer, file);
        ASSERT_TRUE(expected.made) << file;
        Pixels direct;
        // The target has the size the reference found, and the decoder is called directly, so a
        // silent detour through the general path cannot hide a decline.
        const DecodeResult r = decodeAlone(file, kind, expected.w, expected.h, direct);
        ASSERT_EQ(r.status, DecodeStatus::Done) << file << ": " << r.error;
        EXPECT_EQ(direct.alpha, expected.alpha) << file;
        EXPECT_TRUE(direct.bytes == expected.bytes) << file << ": " << firstDifference(direct, expected);
        // The same file once more by way of Texture2D, which covers the steps between the decoder
        // and the texture.
        const Pixels game = gamePixels(*m_renderer, file);
        EXPECT_TRUE(game.bytes == expected.bytes) << file << ": " << firstDifference(game, expected);
        ++pictures;
    }
    // An empty directory would otherwise pass without a single comparison.
    EXPECT_GT(pictures, 0) << "no pictures under " << QUORRIN_ASSET_DIR;
}

// ---- PNG and JPEG kinds ----------------------------------------------------------------------

TEST_F(DecodeTest, PngKindsDecodeAsTheGeneralPathDoes) {
    struct Case {
        PngKind kind;
        // False means that the decoder must decline the kind, not fail on it; the game then still
        // has to show the picture.
        bool direct;
    };
    const Case cases[] = {
        {{"rgb", PNG_COLOR_TYPE_RGB, 8, false, 0}, true},
        {{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0}, true},
        {{"rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, false, 0}, true},
        {{"rgba 16-bit", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, 0}, true},
        {{"rgb, one clear colour", PNG_COLOR_TYPE_RGB, 8, false, 1}, true},
        {{"rgb 16-bit, one clear colour", PNG_COLOR_TYPE_RGB, 16, false, 1}, false},
        {{"grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, false, 0}, true},
        {{"grey 2-bit", PNG_COLOR_TYPE_GRAY, 2, false, 0}, true},
        {{"grey 4-bit", PNG_COLOR_TYPE_GRAY, 4, false, 0}, true},
        {{"grey", PNG_COLOR_TYPE_GRAY, 8, false, 0}, true},
        {{"grey 16-bit", PNG_COLOR_TYPE_GRAY, 16, false, 0}, true},
        {{"grey, one clear level", PNG_COLOR_TYPE_GRAY, 8, false, 1}, false},
        {{"grey and alpha", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 0}, true},
        {{"grey and alpha 16-bit", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, 0}, true},
        {{"palette 1-bit", PNG_COLOR_TYPE_PALETTE, 1, false, 0}, true},
        {{"palette 2-bit", PNG_COLOR_TYPE_PALETTE, 2, false, 0}, true},
        {{"palette 4-bit", PNG_COLOR_TYPE_PALETTE, 4, false, 0}, true},
        {{"palette", PNG_COLOR_TYPE_PALETTE, 8, false, 0}, true},
        {{"palette, one clear entry", PNG_COLOR_TYPE_PALETTE, 8, false, 1}, true},
        {{"palette 4-bit, one clear entry", PNG_COLOR_TYPE_PALETTE, 4, false, 1}, true},
        {{"palette, graded alpha", PNG_COLOR_TYPE_PALETTE, 8, false, 2}, true},
        {{"interlaced rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 0}, true},
        {{"interlaced rgb 16-bit", PNG_COLOR_TYPE_RGB, 16, true, 0}, true},
        {{"interlaced grey 1-bit", PNG_COLOR_TYPE_GRAY, 1, true, 0}, true},
        {{"interlaced palette, one clear entry", PNG_COLOR_TYPE_PALETTE, 4, true, 1}, true},
        // Indices past the palette: clear where SDL_image keeps a palette, black where it expands.
        {{"palette, indices past it", PNG_COLOR_TYPE_PALETTE, 8, false, 0, true}, true},
        {{"palette 4-bit, one clear entry, indices past it", PNG_COLOR_TYPE_PALETTE, 4, false, 1, true}, true},
        {{"palette, graded alpha, indices past it", PNG_COLOR_TYPE_PALETTE, 8, false, 2, true}, true},
        {{"interlaced palette 4-bit, indices past it", PNG_COLOR_TYPE_PALETTE, 4, true, 0, true}, true},
    };
    // At 37 pixels, rows of less than 8 bits end inside a byte; 1x1 and 3x9 leave some interlace
    // passes without pixels.
    const int sizes[][2] = {{37, 23}, {1, 1}, {3, 9}};
    int n = 0;
    for (const Case& c : cases)
        for (const auto& size : sizes) {
            const std::string file = path("gfx/kind" + std::to_string(n++) + ".png");
            const std::string label =
                std::string(c.kind.name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            writePng(file, c.kind, size[0], size[1]);
            Pixels direct;
            const DecodeResult r = decodeAlone(file, PictureKind::Png, size[0], size[1], direct);
            // Both outcomes are stated exactly, so a kind that begins or ceases to be decoded
            // directly shows up here.
            EXPECT_EQ(r.status, c.direct ? DecodeStatus::Done : DecodeStatus::Declined)
                << label << ": " << r.error;
            // Declined kinds are compared as well, which proves that the game falls back to the
            // general path for them.
            expectSameAsGeneralPath(file, label);
        }
}

TEST_F(DecodeTest, JpegKindsDecodeAsTheGeneralPathDoes) {
    struct Case {
        JpegKind kind;
        bool direct;
    };
    const Case cases[] = {
        {{"colour 4:2:0", 3, 2, false, 0}, true},
        {{"colour 4:4:4", 3, 1, false, 0}, true},
        {{"grey", 1, 1, false, 0}, true},
        {{"progressive", 3, 2, true, 0}, true},
        {{"restart markers", 3, 2, false, 1}, true},
        {{"cmyk", 4, 1, false, 0}, false},
    };
    // 4:2:0 codes blocks of 16x16 pixels: 64x48 fills 4 by 3 of them, while 37x23 and 1x1 end
    // inside a block.
    const int sizes[][2] = {{37, 23}, {1, 1}, {64, 48}};
    int n = 0;
    for (const Case& c : cases)
        for (const auto& size : sizes) {
            const std::string file = path("gfx/kind" + std::to_string(n++) + ".jpg");
            const std::string label =
                std::string(c.kind.name) + " " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
            writeJpeg(file, c.kind, size[0], size[1]);
            Pixels direct;
            const DecodeResult r = decodeAlone(file, PictureKind::Jpeg, size[0], size[1], direct);
            // Of these kinds only CMYK is to be declined.
            EXPECT_EQ(r.status, c.direct ? DecodeStatus::Done : DecodeStatus::Declined)
                << label << ": " << r.error;
            expectSameAsGeneralPath(file, label);
        }
}

// ---- damaged files ---------------------------------------------------------------------------

// A damaged file, or one changed after it was added: a PNG or JPEG is added from its header,
// and its pixels are read only when it is drawn.
struct Damage {
    const char* name;
    const char* file;                                 // the sound picture it is made from
    // A plain function pointer, so a lambda put here must not capture anything.
    std::string (*change)(const std::string& sound);  // the file as it is at the first draw
    bool afterAdding;                                 // changed once added (its header was sound)
    bool draws;                                       // a picture still comes out of it
};

bool isJpeg(const Damage& c) {
    return std::string(c.file).ends_with(".jpg");
}

std::string cutInHalf(const std::string& s) {
    return s.substr(0, s.size() / 2);
}
std::string cutBeforeEnd(const std::string& s) {
    // The closing chunk takes 12 bytes, so the other 28 come off the pixel data before it. The
    // input must be longer than 40 bytes.
    return s.substr(0, s.size() - 40);
}
std::string flipPixelData(const std::string& s) {
    std::string out = s;
    // Changes eight bytes in the middle and keeps the length. XOR with a value other than 0 alters
    // each of them, so the chunk's checksum no longer fits.
    for (size_t i = out.size() / 2; i < out.size() / 2 + 8; ++i) out[i] = char(out[i] ^ 0x5A);
    return out;
}
std::string nothing(const std::string&) {
    return "";
}
std::string notAPicture(const std::string&) {
    return "this is no picture at all, only words";
}
// IHDR declares 300 x 300 (its checksum mended): the pixel data is that of a small picture.
std::string pngClaimsMore(const std::string& s) {
    std::string out = s;
    // The header fields begin at 16, after the 8-byte signature and the chunk's length and type of
    // 4 bytes each. Width and height take 8 bytes; the five from 24 on are kept, so only the size
    // changes.
    const std::string fields = bigEndian(300) + bigEndian(300) + out.substr(24, 5);
    out.replace(16, 13, fields);
    // The checksum stands right behind the 13 bytes of fields, at 29, and covers the chunk type as
    // well as the fields.
    out.replace(29, 4, bigEndian(crc32Of("IHDR" + fields)));
    return out;
}
std::string pngClaimsTooMuch(const std::string& s) {
    std::string out = pngClaimsMore(s);
    // Replaces the size written just before, so the checksum has to be worked out once more.
    const std::string fields = bigEndian(5000) + bigEndian(5000) + out.substr(24, 5);
    out.replace(16, 13, fields);
    out.replace(29, 4, bigEndian(crc32Of("IHDR" + fields)));
    return out;
}
// The JPEG's frame header declares more rows than its data holds.
std::string jpegClaimsMore(const std::string& s) {
    std::string out = s;
    // The marker of a baseline frame header. Two bytes of marker, two of length and one of
    // precision come before the height, so its high byte is at +5; a height of 48 becomes 0x0130,
    // which is 304.
    const size_t sof = out.find("\xFF\xC0");
    if (sof != std::string::npos) {
        out[sof + 5] = char(0x01);  // height 256 + what it was
    }
    return out;
}
// A quantisation table that says it is longer than its segment.
std::string jpegBadTable(const std::string& s) {
    std::string out = s;
    // After the marker and the two length bytes comes one byte with the precision in its upper
    // half and the table number in its lower half.
    const size_t dqt = out.find("\xFF\xDB");
    if (dqt != std::string::npos) out[dqt + 4] = char(0x37);  // table number 7: no such table
    return out;
}

TEST_F(DecodeTest, DamagedFilesAreBrokenWithOneLineEach) {
    // The two sound pictures from which all the damaged ones are made; they are not changed
    // themselves.
    writePng(path("gfx/sound.png"), PngKind{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0}, 32, 24);
    writeJpeg(path("gfx/sound.jpg"), JpegKind{"colour", 3, 2, false, 0}, 64, 48);
    const Damage cases[] = {
        {"png cut in its pixel data", "sound.png", cutInHalf, false, false},
        {"png cut before its end", "sound.png", cutBeforeEnd, false, false},
        {"png with flipped pixel data", "sound.png", flipPixelData, false, false},
        {"png whose header claims more", "sound.png", pngClaimsMore, false, false},
        {"png whose header grew too large", "sound.png", pngClaimsTooMuch, true, false},
        {"png emptied", "sound.png", nothing, true, false},
        {"png turned into words", "sound.png", notAPicture, true, false},
        {"jpeg cut in its pixel data", "sound.jpg", cutInHalf, false, true},
        {"jpeg whose header claims more rows", "sound.jpg", jpegClaimsMore, false, true},
        {"jpeg with a bad table", "sound.jpg", jpegBadTable, false, false},
        {"jpeg emptied", "sound.jpg", nothing, true, false},
        {"png as it was", "sound.png", [](const std::string& s) { return s; }, true, true},
    };
    // Drawn one at a time, and all in one frame through the worker threads.
    for (bool together : {false, true}) {
        std::vector<Texture2D*> textures;
        std::vector<std::string> files;
        int n = 0;
        for (const Damage& c : cases) {
            // The pass is part of the name, so the second pass starts from files of its own.
            const std::string name = "gfx/damaged" + std::to_string(together) + "-" + std::to_string(n++) +
                                     std::filesystem::path(c.file).extension().string();
            const std::string sound = readFile(path(std::string("gfx/") + c.file));
            writeFile(path(name), c.afterAdding ? sound : c.change(sound));
            Texture2D* t = Texture2D::createWithFile(path(name));
            // Adding must work even for the files already damaged here, because their headers can
            // still be read.
            ASSERT_NE(t, nullptr) << c.name;
            // The texture exists by now, so the change is met only when the pixels are read.
            if (c.afterAdding) writeFile(path(name), c.change(sound));
            textures.push_back(t);
            files.push_back(path(name));
        }
        ::testing::internal::CaptureStderr();
        // With this call the worker threads do the decoding first; the loop below then finds
        // results that are already there, broken ones included.
        if (together) Texture2D::prepareTogether(*m_renderer, textures);
        for (size_t i = 0; i < textures.size(); ++i) {
            const std::string label = std::string(cases[i].name) + (together ? ", together" : "");
            void* device = textures[i]->deviceTexture(*m_renderer);
            EXPECT_EQ(device != nullptr, cases[i].draws) << label;
            // A second request must give the same answer, null for a broken picture, and must not
            // print its line again, which the search below relies on.
            EXPECT_EQ(textures[i]->deviceTexture(*m_renderer), device) << label << ": asked again";
        }
        // Lines are looked up by file name, so the order in which the threads wrote them does not
        // matter.
        const std::string err = ::testing::internal::GetCapturedStderr();
        for (size_t i = 0; i < textures.size(); ++i) {
            const std::string label = std::string(cases[i].name) + (together ? ", together" : "");
            const std::string line = "stage: cannot load picture " + files[i] + " (";
            const size_t at = err.find(line);
            if (cases[i].draws) {
                EXPECT_EQ(at, std::string::npos) << label << "\n" << err;
                // A JPEG cut short is drawn as the general path draws it (the missing rows
                // grey), and said once to be damaged.
                const std::string damaged = "stage: picture " + files[i] + " is damaged (";
                // True for the two JPEGs that run out of data. The untouched PNG also draws, but
                // must not be called damaged.
                const bool cut = isJpeg(cases[i]) && !cases[i].afterAdding;
                EXPECT_EQ(err.find(damaged) != std::string::npos, cut) << label << "\n" << err;
                if (cut) {
                    EXPECT_EQ(err.find(damaged, err.find(damaged) + 1), std::string::npos) << label << ": said twice";
                    const Pixels got = lockedPixels(textures[i]->deviceTexture(*m_renderer));
                    const Pixels expected = referencePixels(*m_renderer, files[i]);
                    EXPECT_TRUE(got.bytes == expected.bytes) << label << ": " << firstDifference(got, expected);
                }
                continue;
            }
            // Stops here when the line is absent, since the searches below start from its
            // position.
            ASSERT_NE(at, std::string::npos) << label << "\n" << err;
            EXPECT_EQ(err.find(line, at + 1), std::string::npos) << label << ": said twice\n" << err;
            const size_t end = err.find('\n', at);
            // The line ends with an opening bracket and the reason is followed by a closing one.
            // An empty reason leaves size + 1 characters before the line break, so more than size
            // + 2 asks for at least two characters of reason.
            EXPECT_GT(end - at, line.size() + 2) << label << ": no reason given\n" << err;
        }
    }
}

// A picture replaced by a sound one of another size after it was added is read as it now is.
TEST_F(DecodeTest, PictureReplacedByAnotherSizeDrawsAtItsNewSize) {
    writePng(path("gfx/grows.png"), PngKind{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 0}, 8, 8);
    Texture2D* t = Texture2D::createWithFile(path("gfx/grows.png"));
    ASSERT_NE(t, nullptr);
    // The size comes from the header read at adding; no pixels have been decoded yet.
    EXPECT_EQ(t->getPixelsWide(), 8);
    // The new file differs in size and also lacks alpha, so all that was learnt from the first
    // header is out of date.
    writePng(path("gfx/grows.png"), PngKind{"rgb", PNG_COLOR_TYPE_RGB, 8, false, 0}, 20, 10);
    // This request reads the new file, so the checks of size and alpha have to follow it.
    const Pixels got = lockedPixels(t->deviceTexture(*m_renderer));
    const Pixels expected = referencePixels(*m_renderer, path("gfx/grows.png"));
    EXPECT_EQ(t->getPixelsWide(), 20);
    EXPECT_EQ(t->getPixelsHigh(), 10);
    EXPECT_FALSE(t->hasAlpha());
    EXPECT_TRUE(got.bytes == expected.bytes) << firstDifference(got, expected);
}

// Several pictures in one frame are decoded side by side into their own textures.
TEST_F(DecodeTest, PicturesDecodedTogetherEachGetTheirOwnPixels) {
    std::vector<Texture2D*> textures;
    std::vector<std::string> files;
    for (int i = 0; i < 9; ++i) {
        // Plain PNG, interlaced PNG and JPEG take turns, and no two pictures have the same size,
        // so pixels that end up in the wrong texture cannot match.
        const std::string file = path("gfx/together" + std::to_string(i) + (i % 3 == 2 ? ".jpg" : ".png"));
        if (i % 3 == 2)
            writeJpeg(file, JpegKind{"colour", 3, 2, false, 0}, 40 + i, 30 + i);
        else
            writePng(file, PngKind{"rgba", PNG_COLOR_TYPE_RGB_ALPHA, 8, i % 3 == 1, 0}, 50 + i * 3, 20 + i);
        Texture2D* t = Texture2D::createWithFile(file);
        ASSERT_NE(t, nullptr);
        textures.push_back(t);
        files.push_back(file);
    }
    Texture2D::prepareTogether(*m_renderer, textures);
    for (size_t i = 0; i < textures.size(); ++i) {
        // Asked before the device texture is requested, so it shows that the joint call did the
        // work.
        EXPECT_FALSE(textures[i]->needsDecoding(*m_renderer)) << files[i];
        const Pixels got = lockedPixels(textures[i]->deviceTexture(*m_renderer));
        const Pixels expected = referencePixels(*m_renderer, files[i]);
        EXPECT_TRUE(got.bytes == expected.bytes) << files[i] << ": " << firstDifference(got, expected);
        // Checked after the pixels were fetched: a second decode on that request would make the
        // count 2.
        EXPECT_EQ(textures[i]->getLoadCount(), 1u) << files[i];
    }
}

}  // namespace
