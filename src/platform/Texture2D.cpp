// Pictures and the cache that shares them.
//
// A PNG or JPEG texture reads only its file's header when it is added (its size, whether it
// has alpha); the pixels are decoded when a renderer first draws it, and only the device
// texture keeps them. For a software renderer the texture is made and locked first and the
// decoder writes the rows straight into it (PictureDecoder); other renderers are handed the
// picture as SDL_image decodes it, freed once the device texture holds it. The game loads its
// whole catalogue at start, most of which the first screen never draws. Pictures of other
// kinds are decoded at once, converted to 32-bit ARGB (the format of the software frames) and
// kept until their first draw; while many wait, the pixels kept are capped: past the cap a
// picture keeps only its size and reads the file again when it is first drawn.
#include "platform/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

#include "platform/FileUtils.h"
#include "platform/PictureDecoder.h"
#include "platform/Renderer.h"

namespace stage {

namespace {

constexpr size_t kPendingPixelBudget = 24u << 20;  // bytes of decoded pixels waiting for a draw
// Well above any picture of the game's (whose frame is 720 x 1280 design points); a header
// that declares more is refused before a byte is decoded (a small file can declare gigabytes).
constexpr uint32_t kMaxPictureSide = 4096;
size_t s_pendingBytes = 0;

size_t surfaceBytes(const SDL_Surface* s) {
    return size_t(s->pitch) * size_t(s->h);
}

// One console line per picture that cannot be read, however often it is asked for.
void reportMissing(const std::string& shownName, const char* reason) {
    static std::set<std::string>* reported = new std::set<std::string>();
    if (!reported->insert(shownName).second) return;
    FileUtils* files = FileUtils::getInstance();
    if (files->isInMissingStore(files->fullPathForFilename(shownName))) return;
    std::fprintf(stderr, "stage: cannot load picture %s (%s)\n", shownName.c_str(), reason);
}

// One console line per picture drawn although part of its file is missing (also said from the
// worker threads that decode pictures side by side).
void reportDamaged(const std::string& shownName, const char* reason) {
    static std::mutex* mutex = new std::mutex();
    static std::set<std::string>* reported = new std::set<std::string>();
    std::lock_guard<std::mutex> lock(*mutex);
    if (reported->insert(shownName).second)
        std::fprintf(stderr, "stage: picture %s is damaged (%s): drawn as far as it goes\n", shownName.c_str(), reason);
}

TextureCache* s_cache = nullptr;

uint32_t bigEndian32(const unsigned char* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// What a PNG's chunks before its pixel data say: size, and whether the decoded picture has
// alpha (an alpha channel, a palette or grey levels, which the decoder gives as a palette, or a
// transparent colour). False when the file is no PNG or its header is damaged.
bool probePng(std::FILE* f, int& w, int& h, bool& alpha) {
    unsigned char head[33];
    static const unsigned char kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (std::fread(head, 1, sizeof head, f) != sizeof head || std::memcmp(head, kSignature, 8) != 0 ||
        bigEndian32(head + 8) != 13 || std::memcmp(head + 12, "IHDR", 4) != 0)
        return false;
    const uint32_t width = bigEndian32(head + 16), height = bigEndian32(head + 20);
    const int colourType = head[25];
    if (width == 0 || height == 0 || width > 0x7FFFFFFFu || height > 0x7FFFFFFFu) return false;
    if (colourType != 0 && colourType != 2 && colourType != 3 && colourType != 4 && colourType != 6) return false;
    w = int(width);
    h = int(height);
    alpha = colourType != 2;
    // Plain RGB: opaque unless a tRNS chunk comes before the pixels.
    for (int chunks = 0; !alpha && chunks < 64; ++chunks) {
        unsigned char chunk[8];
        if (std::fread(chunk, 1, 8, f) != 8) break;
        if (std::memcmp(chunk + 4, "tRNS", 4) == 0) alpha = true;
        if (std::memcmp(chunk + 4, "IDAT", 4) == 0 || std::memcmp(chunk + 4, "IEND", 4) == 0) break;
        if (std::fseek(f, long(bigEndian32(chunk)) + 4, SEEK_CUR) != 0) break;
    }
    return true;
}

// A JPEG's size from its start-of-frame segment; JPEGs have no alpha.
bool probeJpeg(std::FILE* f, int& w, int& h, bool& alpha) {
    unsigned char b[2];
    if (std::fread(b, 1, 2, f) != 2 || b[0] != 0xFF || b[1] != 0xD8) return false;
    for (int segments = 0; segments < 512; ++segments) {
        int c = std::fgetc(f);
        if (c != 0xFF) return false;
        while (c == 0xFF) c = std::fgetc(f);
        if (c == EOF) return false;
        const int marker = c;
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        if (marker == 0xD9 || marker == 0xDA) return false;  // the end, or pixels, before a frame
        unsigned char len[2];
        if (std::fread(len, 1, 2, f) != 2) return false;
        const int length = (len[0] << 8) | len[1];
        if (length < 2) return false;
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            unsigned char sof[5];
            if (length < 7 || std::fread(sof, 1, 5, f) != 5) return false;
            h = (sof[1] << 8) | sof[2];
            w = (sof[3] << 8) | sof[4];
            alpha = false;
            return w > 0 && h > 0;
        }
        if (std::fseek(f, length - 2, SEEK_CUR) != 0) return false;
    }
    return false;
}

// A lossless WebP's size and alpha from its header (the page's copy of the store keeps pictures
// so where that is smaller than the PNG). Other kinds of WebP are left to a full decode.
bool probeWebp(std::FILE* f, int& w, int& h, bool& alpha) {
    unsigned char head[25];
    if (std::fread(head, 1, sizeof head, f) != sizeof head || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WEBPVP8L", 8) != 0 || head[20] != 0x2f)
        return false;
    const uint32_t bits = uint32_t(head[21]) | (uint32_t(head[22]) << 8) | (uint32_t(head[23]) << 16) |
                          (uint32_t(head[24]) << 24);
    if (bits >> 29 != 0) return false;  // a version this header does not know
    w = int(bits & 0x3FFF) + 1;
    h = int((bits >> 14) & 0x3FFF) + 1;
    alpha = (bits >> 28 & 1) != 0;
    return true;
}

// The browser build runs on one thread: there pictures are decoded one after another.
#if defined(__EMSCRIPTEN__) && !defined(__EMSCRIPTEN_PTHREADS__)
constexpr bool kHasThreads = false;
#else
constexpr bool kHasThreads = true;
#endif

// The browser build has no PNG or JPEG library of its own: SDL_image decodes every picture.
#ifdef __EMSCRIPTEN__
constexpr bool kDecodesDirectly = false;
#else
constexpr bool kDecodesDirectly = true;
#endif

enum class Probe { Unknown, Png, Jpeg, Webp, TooLarge };

// Size and alpha of a PNG, JPEG or lossless WebP without decoding it; Unknown for other files,
// TooLarge (with the IMG error set) for one larger than the game can draw.
Probe probeOpenPicture(std::FILE* f, int& w, int& h, bool& alpha) {
    Probe kind = probePng(f, w, h, alpha) ? Probe::Png : Probe::Unknown;
    if (kind == Probe::Unknown) {
        std::rewind(f);
        if (probeJpeg(f, w, h, alpha)) kind = Probe::Jpeg;
    }
    if (kind == Probe::Unknown) {
        std::rewind(f);
        if (probeWebp(f, w, h, alpha)) kind = Probe::Webp;
    }
    if (kind == Probe::Unknown) return Probe::Unknown;
    if (uint32_t(w) > kMaxPictureSide || uint32_t(h) > kMaxPictureSide) {
        IMG_SetError("too large: %d x %d pixels, at most %u on a side", w, h, unsigned(kMaxPictureSide));
        return Probe::TooLarge;
    }
    return kind;
}

Probe probePicture(const std::string& path, int& w, int& h, bool& alpha) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return Probe::Unknown;
    const Probe kind = probeOpenPicture(f, w, h, alpha);
    std::fclose(f);
    return kind;
}

// Whether a PNG's chunks follow each other to its end chunk inside the file. SDL_image's PNG
// reader does not notice a read that comes back short: on a cut file it goes on for ever.
bool pngChunksWhole(std::FILE* f) {
    bool whole = false;
    long at = 8;
    if (std::fseek(f, 0, SEEK_END) == 0) {
        const long size = std::ftell(f);
        unsigned char chunk[8];
        while (at + 12 <= size && std::fseek(f, at, SEEK_SET) == 0 && std::fread(chunk, 1, 8, f) == 8) {
            const uint32_t length = bigEndian32(chunk);
            if (length > 0x7FFFFFFFu || long(length) > size - at - 12) break;
            if (std::memcmp(chunk + 4, "IEND", 4) == 0) {
                whole = true;
                break;
            }
            at += 12 + long(length);
        }
    }
    return whole;
}

// The whole file, for SDL_image's path; false when it cannot be read, or is larger than any
// picture of the store (that one is left to SDL_image's reading from the file).
constexpr long kMaxPictureFileBytes = 64L << 20;
bool readPictureFile(const std::string& path, std::vector<unsigned char>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    long size = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) size = std::ftell(f);
    bool ok = size > 0 && size <= kMaxPictureFileBytes && std::fseek(f, 0, SEEK_SET) == 0;
    if (ok) {
        bytes.resize(size_t(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
    }
    std::fclose(f);
    return ok;
}

// SDL_image's path: the file is read into memory once and probed, checked and decoded there,
// not opened three times and read a chunk at a time (in the browser every open, seek and read
// of a file is a call out of the game's code).
SDL_Surface* decodeWithSdlImage(const std::string& path) {
    std::vector<unsigned char> bytes;
    std::FILE* f = readPictureFile(path, bytes) ? fmemopen(bytes.data(), bytes.size(), "rb") : nullptr;
    if (!f) return IMG_Load(path.c_str());         // which says why it cannot be read
    int w, h;
    bool alpha;
    const Probe probe = probeOpenPicture(f, w, h, alpha);
    const bool cut = probe == Probe::Png && !pngChunksWhole(f);
    std::fclose(f);
    if (probe == Probe::TooLarge) return nullptr;
    if (cut) {
        IMG_SetError("damaged PNG: the file ends before its last chunk");
        return nullptr;
    }
    return IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
}

// Decodes a picture whose header allows it. PNGs and JPEGs go through the game's own decoder
// into a surface of 32-bit pixels, as the software renderer's textures get them, so that every
// renderer gives a damaged file the same answer; the few kinds it leaves to SDL_image (and, in
// the browser build, which has no decoder of its own, all of them) are read by SDL_image once
// a PNG's chunks are seen to be whole. May run on a worker thread.
SDL_Surface* decodePicture(const std::string& path) {
    if (!kDecodesDirectly) return decodeWithSdlImage(path);
    int w, h;
    bool alpha;
    const Probe probe = probePicture(path, w, h, alpha);
    if (probe == Probe::TooLarge) return nullptr;
    if (probe == Probe::Png || probe == Probe::Jpeg) {
        // Opaque pictures get a surface without alpha (the same bytes, the fourth one unused).
        SDL_Surface* surface =
            SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888);
        if (!surface) return nullptr;
        DecodeResult result;
#ifndef __EMSCRIPTEN__
        result = decodeIntoArgb(path.c_str(), probe == Probe::Png ? PictureKind::Png : PictureKind::Jpeg,
                                PixelTarget{static_cast<unsigned char*>(surface->pixels), surface->pitch, w, h});
#endif
        if (result.status == DecodeStatus::Done && result.hasAlpha == alpha) {
            if (result.damaged) reportDamaged(path, result.error);
            return surface;
        }
        SDL_FreeSurface(surface);
        if (result.status == DecodeStatus::Failed) {
            IMG_SetError("%s", result.error);
            return nullptr;
        }
    }
    return decodeWithSdlImage(path);
}

bool surfaceHasAlpha(SDL_Surface* s) {
    return SDL_ISPIXELFORMAT_ALPHA(s->format->format) || s->format->palette || SDL_HasColorKey(s);
}

}  // namespace

// ---- Texture2D --------------------------------------------------------------------------------

Texture2D* Texture2D::createWithFile(const std::string& fullPath) {
    return createWithFile(fullPath, fullPath);
}

Texture2D* Texture2D::createWithFile(const std::string& fullPath, const std::string& shownName) {
    Texture2D* texture = new Texture2D();
    texture->m_path = fullPath;
    if (fullPath.empty() || !texture->load()) {
        reportMissing(shownName, fullPath.empty() ? "no file name" : IMG_GetError());
        delete texture;
        return nullptr;
    }
    texture->autorelease();
    return texture;
}

Texture2D::~Texture2D() {
    releaseDevice();
    freeSurface();
}

bool Texture2D::load() {
    int w = 0, h = 0;
    bool probedAlpha = false;
    const Probe probe = probePicture(m_path, w, h, probedAlpha);
    if (probe == Probe::TooLarge) return false;
    m_kind = probe == Probe::Png ? PictureKind::Png : probe == Probe::Jpeg ? PictureKind::Jpeg : PictureKind::Other;
    // The WebP decoder is set up (its library opened) here, on the game's thread, the first
    // time one is added: never on the workers that decode pictures side by side.
    if (probe == Probe::Webp) IMG_Init(IMG_INIT_WEBP);
    if (probe != Probe::Unknown) {
        // The pixels are read when the picture is first drawn.
        freeSurface();
        m_width = w;
        m_height = h;
        m_hasAlpha = probedAlpha;
        m_broken = false;
        m_pixelsPending = true;
        ++m_loadCount;
        return true;
    }
    SDL_Surface* decoded = IMG_Load(m_path.c_str());
    if (!decoded) return false;
    const bool alpha = surfaceHasAlpha(decoded);
    // One format for all: what the off-screen frame is, so that opaque pictures copy as is.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!converted) return false;
    freeSurface();
    m_width = converted->w;
    m_height = converted->h;
    m_hasAlpha = alpha;
    m_broken = false;
    m_pixelsPending = true;
    ++m_loadCount;
    if (s_pendingBytes + surfaceBytes(converted) > kPendingPixelBudget) {
        SDL_FreeSurface(converted);  // read again at the first draw
    } else {
        m_surface = converted;
        s_pendingBytes += surfaceBytes(converted);
    }
    return true;
}

void Texture2D::freeSurface() {
    if (!m_surface) return;
    SDL_Surface* s = static_cast<SDL_Surface*>(m_surface);
    s_pendingBytes -= surfaceBytes(s);
    SDL_FreeSurface(s);
    m_surface = nullptr;
}

bool Texture2D::reload() {
    releaseDevice();
    if (!load()) {
        freeSurface();
        m_broken = true;
        reportMissing(m_path, IMG_GetError());
        return false;
    }
    return true;
}

void Texture2D::releaseDevice() {
    if (m_device) {
        // A renderer that is gone took its device textures with it.
        if (Renderer* owner = Renderer::liveRendererWithGeneration(m_deviceGeneration))
            owner->destroyDeviceTexture(m_device);
    }
    m_device = nullptr;
    m_deviceOwner = nullptr;
    m_deviceGeneration = 0;
}

void* Texture2D::deviceTexture(Renderer& renderer) { return deviceTexture(renderer, nullptr); }

bool Texture2D::needsDecoding(const Renderer& renderer) const {
    return !(m_device && m_deviceGeneration == renderer.getGeneration()) && !m_broken && !m_surface;
}

// A picture on its way into a locked device texture.
struct Texture2D::DirectDecode {
    void* device = nullptr;                        // locked until finishDirectDecode
    std::string path;
    PictureKind kind{};
    PixelTarget target;
    DecodeResult result;
};

bool Texture2D::beginDirectDecode(Renderer& renderer, DirectDecode& decode) {
    if (!kDecodesDirectly || !renderer.isSoftware() || m_kind == PictureKind::Other || m_surface || m_broken ||
        m_width <= 0 || m_height <= 0)
        return false;
    releaseDevice();
    void* pixels = nullptr;
    int pitch = 0;
    decode.device = renderer.createLockedTexture(m_width, m_height, pixels, pitch);
    if (!decode.device) return false;
    decode.path = m_path;
    decode.kind = m_kind;
    decode.target = PixelTarget{static_cast<unsigned char*>(pixels), pitch, m_width, m_height};
    return true;
}

void Texture2D::runDirectDecode(DirectDecode& decode) {
#ifdef __EMSCRIPTEN__
    decode.result.status = DecodeStatus::Declined;
#else
    decode.result = decodeIntoArgb(decode.path.c_str(), decode.kind, decode.target);
#endif
}

void* Texture2D::finishDirectDecode(Renderer& renderer, DirectDecode& decode) {
    m_drawnInPass = TextureCache::getInstance()->currentDrawPass();
    m_drawnAt = TextureCache::getInstance()->currentDrawTime();
    const DecodeStatus status = decode.result.status;
    void* device = renderer.unlockTexture(decode.device, status == DecodeStatus::Done);
    decode.device = nullptr;
    if (status == DecodeStatus::Failed) {
        m_broken = true;
        reportMissing(m_path, decode.result.error);
        return nullptr;
    }
    // Not the picture its header promised when it was added (the file changed since), or a
    // kind SDL_image reads its own way: read it the general way.
    if (status == DecodeStatus::Declined) return readAndUpload(renderer, nullptr);
    if (decode.result.damaged) reportDamaged(m_path, decode.result.error);
    if (!m_pixelsPending) ++m_loadCount;           // the pixels of the last load are read once
    m_pixelsPending = false;
    m_hasAlpha = decode.result.hasAlpha;
    return adoptDevice(renderer, device);
}

void Texture2D::prepareTogether(Renderer& renderer, const std::vector<Texture2D*>& textures) {
    std::vector<Texture2D*> toRead;
    for (Texture2D* t : textures)
        if (t && t->needsDecoding(renderer) && std::find(toRead.begin(), toRead.end(), t) == toRead.end())
            toRead.push_back(t);
    if (toRead.size() < 2 || !kHasThreads) {
        for (Texture2D* t : toRead) t->deviceTexture(renderer);
        return;
    }
    // Worker threads decode (the decoders keep no shared state): each picture straight into
    // its device texture, made and locked here before they start, or else into a surface of
    // its own, from which this thread makes the device texture. This thread finishes them in
    // order as they are done, so that few decoded surfaces wait; no locked texture is drawn or
    // freed before its worker is done with it.
    struct Job {
        DirectDecode direct;
        bool isDirect = false;
        SDL_Surface* surface = nullptr;
        bool ready = false;
    };
    std::vector<Job> jobs(toRead.size());
    for (size_t i = 0; i < toRead.size(); ++i) jobs[i].isDirect = toRead[i]->beginDirectDecode(renderer, jobs[i].direct);
    std::mutex mutex;
    std::condition_variable done;
    size_t next = 0;
    auto work = [&] {
        std::unique_lock<std::mutex> lock(mutex);
        while (next < jobs.size()) {
            const size_t i = next++;
            Job& job = jobs[i];
            lock.unlock();
            SDL_Surface* surface = nullptr;
            if (job.isDirect)
                runDirectDecode(job.direct);
            else
                surface = decodePicture(toRead[i]->m_path);
            lock.lock();
            job.surface = surface;
            job.ready = true;
            done.notify_all();
        }
        lock.unlock();
        SDL_TLSCleanup();                          // SDL's error text of this thread
    };
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);         // the decoders' set-up, here and not on the workers
    std::vector<std::thread> threads;
    for (size_t i = 0; i < std::min<size_t>(jobs.size(), 3); ++i) threads.emplace_back(work);
    for (size_t i = 0; i < jobs.size(); ++i) {
        Job& job = jobs[i];
        {
            std::unique_lock<std::mutex> lock(mutex);
            done.wait(lock, [&] { return job.ready; });
        }
        if (job.isDirect)
            toRead[i]->finishDirectDecode(renderer, job.direct);
        else
            toRead[i]->deviceTexture(renderer, job.surface);
    }
    for (std::thread& t : threads) t.join();
}

void* Texture2D::deviceTexture(Renderer& renderer, void* decodedSurface) {
    SDL_Surface* given = static_cast<SDL_Surface*>(decodedSurface);
    m_drawnInPass = TextureCache::getInstance()->currentDrawPass();
    m_drawnAt = TextureCache::getInstance()->currentDrawTime();
    if (m_device && m_deviceGeneration == renderer.getGeneration()) {
        if (given) SDL_FreeSurface(given);
        return m_device;
    }
    releaseDevice();
    if (m_broken || m_surface) {
        if (given) SDL_FreeSurface(given);
        if (m_broken) return nullptr;
    }
    if (m_surface) {
        void* device = renderer.createDeviceTexture(m_surface);
        if (device) {
            freeSurface();
            m_pixelsPending = false;
        }
        return adoptDevice(renderer, device);
    }
    if (!given) {
        DirectDecode direct;
        if (beginDirectDecode(renderer, direct)) {
            runDirectDecode(direct);
            return finishDirectDecode(renderer, direct);
        }
    }
    return readAndUpload(renderer, given);
}

void* Texture2D::readPixels() const { return decodePicture(m_path); }

void* Texture2D::uploadPixels(Renderer& renderer, void* pixels) { return deviceTexture(renderer, pixels); }

void* Texture2D::adoptUpload(Renderer& renderer, void* device, void* pixels) {
    SDL_Surface* decoded = static_cast<SDL_Surface*>(pixels);
    m_drawnInPass = TextureCache::getInstance()->currentDrawPass();
    m_drawnAt = TextureCache::getInstance()->currentDrawTime();
    releaseDevice();
    if (!m_pixelsPending) ++m_loadCount;           // the pixels of the last load are read once
    m_pixelsPending = false;
    if (decoded) {
        m_width = decoded->w;
        m_height = decoded->h;
        m_hasAlpha = surfaceHasAlpha(decoded);
        SDL_FreeSurface(decoded);
    }
    return adoptDevice(renderer, device);
}

void Texture2D::freePixels(void* pixels) {
    if (pixels) SDL_FreeSurface(static_cast<SDL_Surface*>(pixels));
}

void* Texture2D::readAndUpload(Renderer& renderer, void* decodedSurface) {
    // Not read yet, dropped after an earlier upload or over the budget: read the file (again),
    // and keep the pixels just long enough to upload them.
    SDL_Surface* decoded = decodedSurface ? static_cast<SDL_Surface*>(decodedSurface) : decodePicture(m_path);
    if (!decoded) {
        m_broken = true;
        reportMissing(m_path, IMG_GetError());
        return nullptr;
    }
    if (!m_pixelsPending) ++m_loadCount;           // the pixels of the last load are read once
    m_pixelsPending = false;
    m_width = decoded->w;
    m_height = decoded->h;
    m_hasAlpha = surfaceHasAlpha(decoded);
    void* device = renderer.createDeviceTexture(decoded);
    SDL_FreeSurface(decoded);
    return adoptDevice(renderer, device);
}

void* Texture2D::adoptDevice(Renderer& renderer, void* device) {
    m_device = device;
    if (!m_device) return nullptr;
    m_deviceOwner = &renderer;
    m_deviceGeneration = renderer.getGeneration();
    return m_device;
}

// ---- TextureCache -----------------------------------------------------------------------------

TextureCache* TextureCache::getInstance() {
    if (!s_cache) s_cache = new TextureCache();
    return s_cache;
}

Texture2D* TextureCache::addImage(const std::string& fileName) {
    const std::string full = FileUtils::getInstance()->fullPathForFilename(fileName);
    auto found = m_textures.find(full);
    if (found != m_textures.end()) return found->second;
    Texture2D* texture = Texture2D::createWithFile(full, fileName);
    if (!texture) return nullptr;
    texture->retain();  // the cache's reference
    m_textures.emplace(full, texture);
    return texture;
}

Texture2D* TextureCache::textureForKey(const std::string& fileName) const {
    auto found = m_textures.find(FileUtils::getInstance()->fullPathForFilename(fileName));
    return found == m_textures.end() ? nullptr : found->second;
}

void TextureCache::reloadAllTextures() {
    for (auto& entry : m_textures) entry.second->reload();
}

void TextureCache::releaseDevicesNotDrawnSince(unsigned pass) {
    for (auto& entry : m_textures) {
        Texture2D* texture = entry.second;
        if (texture->m_device && texture->m_drawnInPass < pass) texture->releaseDevice();
    }
}

void TextureCache::releaseDevicesNotDrawnAfter(double time) {
    for (auto& entry : m_textures) {
        Texture2D* texture = entry.second;
        if (texture->m_device && texture->m_drawnAt < time) texture->releaseDevice();
    }
}

void TextureCache::removeUnusedTextures() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        Texture2D* texture = it->second;
        // Only the cache holds it (an autoreleased texture waiting in the pool is in use).
        if (texture->getReferenceCount() == 1 && !AutoreleasePool::getInstance()->contains(texture)) {
            it = m_textures.erase(it);
            texture->release();
        } else {
            ++it;
        }
    }
}

}  // namespace stage
