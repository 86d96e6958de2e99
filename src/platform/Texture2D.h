// A picture loaded from the asset store, and the cache that shares pictures by file name.
//
// A texture remembers its file so that it can be loaded again after the graphics context is
// lost (TextureCache::reloadAllTextures). Its pixel size is known as soon as it is added (for
// PNG and JPEG from the file's header alone); the pixels are decoded and the device texture is
// made when a renderer first draws it. Decoded pixels are never kept beside the device
// texture; they are read from the file again when a renderer of another generation needs them.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Ref.h"
#include "platform/Types.h"

namespace stage {

class Renderer;
enum class PictureKind : uint8_t;

class Texture2D : public Ref {
public:
    ~Texture2D() override;
    // Loads the picture at a full path; null (and one console line) when it cannot be read.
    static Texture2D* createWithFile(const std::string& fullPath);
    const std::string& getPath() const { return m_path; }
    Size getContentSize() const { return Size(float(m_width), float(m_height)); }
    int getPixelsWide() const { return m_width; }
    int getPixelsHigh() const { return m_height; }
    bool reload();                                 // reads the file again; false if it is gone
    unsigned getLoadCount() const { return m_loadCount; }

    // Renderer side: the device texture for this renderer, made on demand. Opaque handle.
    void* deviceTexture(Renderer& renderer);
    // Whether deviceTexture must read the file first.
    bool needsDecoding(const Renderer& renderer) const;
    // Makes the device textures of several pictures at once: the files are decoded side by
    // side on worker threads, the device textures made on the calling thread.
    static void prepareTogether(Renderer& renderer, const std::vector<Texture2D*>& textures);
    // Reading ahead in two steps, each in a frame of its own: readPixels reads the file into
    // pixels in memory (an opaque handle, null when the file cannot be read), uploadPixels
    // makes the device texture of them and takes them (with null it reads the file again, as
    // a first draw does, and says what is wrong with it).
    void* readPixels() const;
    void* uploadPixels(Renderer& renderer, void* pixels);
    // The device texture a renderer filled itself with pixels readPixels read (a band of rows
    // at a time), taken as uploadPixels takes the one it makes; the pixels go.
    void* adoptUpload(Renderer& renderer, void* device, void* pixels);
    static void freePixels(void* pixels);

    bool hasAlpha() const { return m_hasAlpha; }

private:
    Texture2D() = default;
    // shownName is the name the console line gives when the picture cannot be read.
    static Texture2D* createWithFile(const std::string& fullPath, const std::string& shownName);
    bool load();
    void* deviceTexture(Renderer& renderer, void* decodedSurface);  // takes the surface
    // A PNG or JPEG drawn by a software renderer is decoded straight into its locked device
    // texture: begun and finished on the drawing thread, decoded on any.
    struct DirectDecode;
    bool beginDirectDecode(Renderer& renderer, DirectDecode& decode);
    static void runDirectDecode(DirectDecode& decode);
    void* finishDirectDecode(Renderer& renderer, DirectDecode& decode);
    void* readAndUpload(Renderer& renderer, void* decodedSurface);  // takes the surface
    void* adoptDevice(Renderer& renderer, void* device);
    void releaseDevice();
    void freeSurface();

    std::string m_path;
    int m_width = 0, m_height = 0;
    unsigned m_loadCount = 0;
    void* m_surface = nullptr;                     // pixels kept until a device texture exists
    void* m_device = nullptr;
    Renderer* m_deviceOwner = nullptr;
    unsigned m_deviceGeneration = 0;
    PictureKind m_kind{};                          // what its header said it is
    bool m_hasAlpha = false;
    bool m_broken = false;                         // the file could not be read: do not retry
    bool m_pixelsPending = false;                  // loaded, pixels not read since
    unsigned m_drawnInPass = 0;                    // the draw pass that last drew it
    double m_drawnAt = 0;                          // and its game time
    friend class Renderer;
    friend class TextureCache;
};

class TextureCache {
public:
    static TextureCache* getInstance();
    // Loads a picture once and returns the shared texture. fileName is relative to the asset
    // root (or absolute). Null, with one console line, when the file cannot be read.
    Texture2D* addImage(const std::string& fileName);
    Texture2D* textureForKey(const std::string& fileName) const;
    void reloadAllTextures();                      // after a lost graphics context
    void removeUnusedTextures();
    // A draw pass: pictures drawn from now on are marked with its number.
    // A draw pass at a game time: pictures drawn from now on are marked with both.
    unsigned beginDrawPass(double time) {
        m_drawTime = time;
        return ++m_drawPass;
    }
    unsigned currentDrawPass() const { return m_drawPass; }
    double currentDrawTime() const { return m_drawTime; }
    // Frees the device textures of the pictures not drawn since that pass, or last drawn
    // before that time (their pixels are read from the file again when next drawn).
    void releaseDevicesNotDrawnSince(unsigned pass);
    void releaseDevicesNotDrawnAfter(double time);
    size_t getTextureCount() const { return m_textures.size(); }

private:
    std::map<std::string, Texture2D*> m_textures;  // retained, by full path
    unsigned m_drawPass = 0;
    double m_drawTime = 0;
};

}  // namespace stage
