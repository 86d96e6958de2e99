// PNG and JPEG pictures decoded straight into ARGB8888 rows.
//
// Both libraries report a damaged file by calling an error function that must not return: it
// jumps back (longjmp) to the function that set the jump up. That function and the error
// functions are plain C-style code, with no C++ object alive between the two points, so the
// jump skips no destructor; everything a decode holds (the library's own structures) is freed
// where the jump lands.
//
// Sections: 1. PNG   2. JPEG   3. the entry point
#include "platform/PictureDecoder.h"

#ifndef __EMSCRIPTEN__

#include <bit>
#include <cstdint>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared before it.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>
// clang-format on

namespace stage {

namespace {

// ARGB8888 is a 32-bit word: B, G, R, A in memory on little-endian machines, A, R, G, B on big.
constexpr bool kLittleEndian = std::endian::native == std::endian::little;

void setError(char (&error)[256], const char* what, const char* detail) {
    std::snprintf(error, sizeof error, "%s%s%s", what, detail ? ": " : "", detail ? detail : "");
}

// ---- 1. PNG ----------------------------------------------------------------------------------
//
// The transforms give what SDL_image's PNG reader gives once converted to ARGB8888: 16-bit
// channels cut to their high byte, 1/2/4-bit pixels unpacked, grey levels scaled to 0..255 and
// spread to R, G and B, palettes looked up, transparent palette entries and a transparent RGB
// colour turned into alpha 0 with their colour kept, opaque pictures given alpha 255.

struct PngState {
    std::jmp_buf jump;
    char error[256];
};

void onPngError(png_structp png, png_const_charp message) {
    PngState* state = static_cast<PngState*>(png_get_error_ptr(png));
    setError(state->error, "damaged PNG", message);
    std::longjmp(state->jump, 1);
}

// Grey pictures with a transparent level, and 16-bit RGB ones with a transparent colour, come
// out of SDL_image otherwise than libpng's own transparency makes them (its 16-bit colour key
// misses the pixels it names): those keep the general path, so they look as they always did.
bool pngTakenHere(int colourType, int bitDepth, bool transparentColour) {
    if (!transparentColour) return true;
    if (colourType == PNG_COLOR_TYPE_GRAY) return false;
    if (colourType == PNG_COLOR_TYPE_RGB && bitDepth == 16) return false;
    return true;
}

// A palette picture's pixels as SDL_image gives them: each entry's colour with its alpha, and
// for indices past the palette transparent black while SDL_image keeps the picture as a palette
// (no alpha but one clear entry), opaque black where it has libpng expand it (graded alpha).
void paletteWords(png_structp png, png_infop info, uint32_t (&words)[256]) {
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    png_bytep alpha = nullptr;
    int alphas = 0;
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_get_tRNS(png, info, &alpha, &alphas, nullptr);
    bool keptAsPalette = true;
    int clear = 0;
    for (int i = 0; i < alphas; ++i) {
        if (alpha[i] == 0) ++clear;
        else if (alpha[i] != 255) keptAsPalette = false;
    }
    if (clear > 1) keptAsPalette = false;
    for (int i = 0; i < 256; ++i) {
        if (i >= count || !colours) {
            words[i] = keptAsPalette ? 0u : 0xFF000000u;
            continue;
        }
        const uint32_t a = i < alphas ? alpha[i] : 255u;
        words[i] = (a << 24) | (uint32_t(colours[i].red) << 16) | (uint32_t(colours[i].green) << 8) | colours[i].blue;
    }
}

// Turns rows of one index a pixel (at the start of each row) into ARGB words, from the right so
// that no index is overwritten before it is read.
void expandPaletteRows(const PixelTarget* target, const uint32_t (&words)[256]) {
    for (int y = 0; y < target->height; ++y) {
        unsigned char* row = target->pixels + size_t(y) * size_t(target->pitch);
        for (int x = target->width - 1; x >= 0; --x) {
            const uint32_t word = words[row[x]];
            std::memcpy(row + size_t(x) * 4, &word, 4);
        }
    }
}

// Reads for libpng; a file that ends early is a damaged one, said in plain words.
void readPng(png_structp png, png_bytep data, png_size_t length) {
    std::FILE* file = static_cast<std::FILE*>(png_get_io_ptr(png));
    if (std::fread(data, 1, length, file) != length) png_error(png, "the file ends before its last pixel");
}

DecodeStatus decodePngRows(std::FILE* file, const PixelTarget* target, PngState* state, bool* hasAlpha) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state, onPngError, nullptr);
    if (!png) {
        setError(state->error, "out of memory", nullptr);
        return DecodeStatus::Failed;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        setError(state->error, "out of memory", nullptr);
        return DecodeStatus::Failed;
    }
    if (setjmp(state->jump)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::Failed;
    }
    png_set_read_fn(png, file, readPng);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colourType, nullptr, nullptr, nullptr);
    const bool transparentColour = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    if (width != png_uint_32(target->width) || height != png_uint_32(target->height) ||
        !pngTakenHere(colourType, bitDepth, transparentColour)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::Declined;
    }
    // Palettes are read as indices and looked up here (libpng paints indices past the palette
    // opaque black, where SDL_image's palette leaves them clear).
    const bool palette = colourType == PNG_COLOR_TYPE_PALETTE;
    png_set_strip_16(png);
    png_set_packing(png);
    if (!palette) {
        if (colourType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
        if (transparentColour) png_set_tRNS_to_alpha(png);
        if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA)
            png_set_gray_to_rgb(png);
        if (kLittleEndian) png_set_bgr(png);
        const bool alphaChannel = (colourType & PNG_COLOR_MASK_ALPHA) != 0 || transparentColour;
        if (!alphaChannel)
            png_set_filler(png, 0xFF, kLittleEndian ? PNG_FILLER_AFTER : PNG_FILLER_BEFORE);
        else if (!kLittleEndian)
            png_set_swap_alpha(png);
    }
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != png_size_t(width) * (palette ? 1 : 4)) {
        png_destroy_read_struct(&png, &info, nullptr);
        return DecodeStatus::Declined;
    }
    // An interlaced picture arrives in seven passes over the same rows: the texture's rows
    // are the only buffer.
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < height; ++y)
            png_read_row(png, target->pixels + size_t(y) * size_t(target->pitch), nullptr);
    if (palette) {
        uint32_t words[256];
        paletteWords(png, info, words);
        expandPaletteRows(target, words);
    }
    png_destroy_read_struct(&png, &info, nullptr);
    // Palettes and grey levels count as see-through, as the general path counts them.
    *hasAlpha = colourType != PNG_COLOR_TYPE_RGB || transparentColour;
    return DecodeStatus::Done;
}

// ---- 2. JPEG ---------------------------------------------------------------------------------
//
// SDL_image asks libjpeg for RGB with the default decompression parameters; the same decoder
// writes B, G, R, A (or A, R, G, B) rows itself with the same colour conversion, alpha 255.

struct JpegState {
    jpeg_error_mgr manager;  // first: the library hands back its address
    std::jmp_buf jump;
    char error[256];
    bool endedEarly;
};

void onJpegError(j_common_ptr info) {
    JpegState* state = reinterpret_cast<JpegState*>(info->err);
    char message[JMSG_LENGTH_MAX];
    (*info->err->format_message)(info, message);
    setError(state->error, "damaged JPEG", message);
    std::longjmp(state->jump, 1);
}

// Warnings are not printed; pixel data that ends before the last pixel (the file is cut, or
// its frame header declares more rows than it holds) is noted.
void onJpegMessage(j_common_ptr info, int level) {
    const int code = info->err->msg_code;
    if (level < 0 && (code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER))
        reinterpret_cast<JpegState*>(info->err)->endedEarly = true;
}

void onJpegOutput(j_common_ptr) {}

DecodeStatus decodeJpegRows(std::FILE* file, const PixelTarget* target, JpegState* state,
                            jpeg_decompress_struct* info) {
    std::memset(info, 0, sizeof *info);
    info->err = jpeg_std_error(&state->manager);
    state->manager.error_exit = onJpegError;
    state->manager.emit_message = onJpegMessage;
    state->manager.output_message = onJpegOutput;
    state->endedEarly = false;
    if (setjmp(state->jump)) {
        jpeg_destroy_decompress(info);
        return DecodeStatus::Failed;
    }
    jpeg_create_decompress(info);
    jpeg_stdio_src(info, file);
    jpeg_read_header(info, TRUE);
    // Four channels (CMYK) take SDL_image's own path.
    const bool colours = info->num_components == 1 || info->num_components == 3;
    if (!colours || info->image_width != JDIMENSION(target->width) ||
        info->image_height != JDIMENSION(target->height)) {
        jpeg_destroy_decompress(info);
        return DecodeStatus::Declined;
    }
    info->out_color_space = kLittleEndian ? JCS_EXT_BGRA : JCS_EXT_ARGB;
    info->quantize_colors = FALSE;
    jpeg_start_decompress(info);
    if (info->output_width != JDIMENSION(target->width) ||
        info->output_height != JDIMENSION(target->height) || info->output_components != 4) {
        jpeg_destroy_decompress(info);
        return DecodeStatus::Declined;
    }
    while (info->output_scanline < info->output_height) {
        JSAMPROW row = target->pixels + size_t(info->output_scanline) * size_t(target->pitch);
        if (jpeg_read_scanlines(info, &row, 1) != 1) {
            jpeg_destroy_decompress(info);
            setError(state->error, "damaged JPEG", "no more rows");
            return DecodeStatus::Failed;
        }
    }
    jpeg_finish_decompress(info);
    jpeg_destroy_decompress(info);
    if (state->endedEarly) {
        // libjpeg paints what is missing grey and carries on, as SDL_image's loader does: the
        // picture is drawn as it comes out (the same on every path), and said to be damaged.
        setError(state->error, "damaged JPEG", "the file ends before its last pixel");
    }
    return DecodeStatus::Done;
}

}  // namespace

// ---- 3. the entry point ----------------------------------------------------------------------

DecodeResult decodeIntoArgb(const char* path, PictureKind kind, const PixelTarget& target) {
    DecodeResult result;
    if (kind == PictureKind::Other || !target.pixels || target.width <= 0 || target.height <= 0 ||
        target.pitch < target.width * 4) {
        result.status = DecodeStatus::Declined;
        return result;
    }
    std::FILE* file = std::fopen(path, "rb");
    if (!file) {
        setError(result.error, "cannot open the file", std::strerror(errno));
        result.status = DecodeStatus::Failed;
        return result;
    }
    // A file that is no longer of the kind its header said when it was added is left to the
    // general path, which knows every kind.
    unsigned char signature[8] = {};
    const size_t got = std::fread(signature, 1, sizeof signature, file);
    const bool ofItsKind = kind == PictureKind::Png
                               ? got == 8 && png_sig_cmp(signature, 0, 8) == 0
                               : got >= 2 && signature[0] == 0xFF && signature[1] == 0xD8;
    if (!ofItsKind || std::fseek(file, 0, SEEK_SET) != 0) {
        std::fclose(file);
        result.status = DecodeStatus::Declined;
        return result;
    }
    if (kind == PictureKind::Png) {
        PngState state{};
        result.status = decodePngRows(file, &target, &state, &result.hasAlpha);
        std::memcpy(result.error, state.error, sizeof result.error);
    } else {
        JpegState state{};
        jpeg_decompress_struct info;
        result.status = decodeJpegRows(file, &target, &state, &info);
        result.hasAlpha = false;
        result.damaged = result.status == DecodeStatus::Done && state.endedEarly;
        std::memcpy(result.error, state.error, sizeof result.error);
    }
    std::fclose(file);
    return result;
}

}  // namespace stage

#endif  // __EMSCRIPTEN__
