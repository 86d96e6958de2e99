// Pictures and the cache that shares them.
//
// A texture decodes its file at once (to know its size), converts the pixels to 32-bit ARGB
// (the format of the off-screen frame: the renderers blit it fastest) and keeps them until its first draw
// makes a device texture; then only the device texture remains. While many pictures wait for their first draw
// (the game loads its whole catalogue at start) the pixels kept are capped: past the cap a picture keeps only
// its size and reads the file again when it is first drawn.
#include "platform/Texture2D.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <set>

#include "platform/FileUtils.h"
#include "platform/Renderer.h"

namespace stage {

namespace {

constexpr size_t kPendingPixelBudget = 24u << 20;  // bytes of decoded pixels waiting for a draw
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

TextureCache* s_cache = nullptr;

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
    SDL_Surface* decoded = IMG_Load(m_path.c_str());
    if (!decoded) return false;
    const bool alpha = SDL_ISPIXELFORMAT_ALPHA(decoded->format->format) || decoded->format->palette ||
                       SDL_HasColorKey(decoded);
    // One format for all: what the off-screen frame is, so that opaque pictures copy as is.
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
    SDL_FreeSurface(decoded);
    if (!converted) return false;
    freeSurface();
    m_width = converted->w;
    m_height = converted->h;
    m_hasAlpha = alpha;
    m_broken = false;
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

void* Texture2D::deviceTexture(Renderer& renderer) {
    if (m_device && m_deviceGeneration == renderer.getGeneration()) return m_device;
    releaseDevice();
    if (m_broken) return nullptr;
    if (!m_surface) {
        // Dropped after an earlier upload or over the budget: read the file again, and keep
        // the pixels just long enough to upload them.
        SDL_Surface* decoded = IMG_Load(m_path.c_str());
        if (!decoded) {
            m_broken = true;
            reportMissing(m_path, IMG_GetError());
            return nullptr;
        }
        SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, SDL_PIXELFORMAT_ARGB8888, 0);
        SDL_FreeSurface(decoded);
        if (!converted) return nullptr;
        ++m_loadCount;
        m_width = converted->w;
        m_height = converted->h;
        m_device = renderer.createDeviceTexture(converted);
        SDL_FreeSurface(converted);
    } else {
        m_device = renderer.createDeviceTexture(m_surface);
        if (m_device) freeSurface();
    }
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
