// Draws the scene through SDL_Renderer into a window or an off-screen surface; any frame can
// be saved as PNG. Coordinates handed in are design points (y up); the renderer maps them to
// pixels through the GL view's no-border transform.
//
// A window is drawn by SDL's accelerated renderer when the machine's OpenGL driver is a hardware
// one, else (a software rasteriser, or no GPU at all) like an off-screen picture by SDL's
// software renderer straight into the window's surface (no OpenGL): both look the same and
// share the project's own blending paths. QUORRIN_RENDERER=software|gpu forces either
// (chooseRenderPath).
//
// Every renderer has a generation number of its own, new whenever its device textures are
// lost (an off-screen renderer that is resized gets a new surface and a new generation).
// Textures and labels keep the generation their device texture belongs to and make it again
// when they are drawn by a renderer of another generation.
//
// A window frame can be read back (saveFrame, readPixel) only before endFrame presents it.
//
// A renderer that keeps its frames (every window renderer; off-screen ones when asked) records
// what a frame draws and, at its end, compares it with the last frame: where software frames
// are drawn it draws again only the pixels that can differ (the places of the drawings that
// changed; for a turned quad of one colour only the slivers its edges swept), clipped, and
// presents only those; a frame equal to the last is neither drawn nor presented. The pixels are
// those a whole frame would have.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/Types.h"

namespace stage {

class Node;
class Texture2D;

enum class RenderPath { Software, Accelerated };

struct RenderChoice {
    RenderPath path = RenderPath::Software;
    std::string reason;                            // one line for a player's report
};

// The window's drawing path. forced: QUORRIN_RENDERER's value (null or empty: choose);
// gpuDevice: the machine has a GPU device at all; glDriver: the OpenGL renderer's name (its
// GL_RENDERER string), empty when none was found. Software rasterisers (llvmpipe, softpipe,
// swrast) and no driver give the software path.
RenderChoice chooseRenderPath(const char* forced, bool gpuDevice, const std::string& glDriver);
bool isSoftwareRasteriser(const std::string& glDriver);

struct StreakVertex {
    Vec2 position;                                 // design points
    float u, v;                                    // texture coordinates 0..1
    Color4B color;
};

class Renderer {
public:
    ~Renderer();
    // A renderer drawing into a surface of w × h pixels; needs no display.
    static std::unique_ptr<Renderer> createOffscreen(int width, int height);
    // A renderer for an SDL_Window* of the desktop host, on the path chooseRenderPath picks.
    static std::unique_ptr<Renderer> createForWindow(void* sdlWindow);
    // How the last window renderer was chosen ("software: ..." / "accelerated: ...").
    static const std::string& lastWindowChoice();
    bool isSoftware() const { return m_software; }

    int getWidth() const { return m_width; }
    int getHeight() const { return m_height; }
    void resize(int width, int height);            // off-screen: new surface; window: output size

    void beginFrame(const Color4B& clear);
    void endFrame();                               // presents a window frame

    // Frames drawn only where they changed (window renderers start with this on).
    void setKeepsFrames(bool keep);
    bool keepsFrames() const { return m_keepFrames; }
    void invalidate();                             // the next frame is drawn and presented whole
    // Pixels the last frame drew (0: it equalled the one before and was not presented).
    long lastDrawnArea() const { return m_drawnArea; }
    bool lastFramePresented() const { return m_presented; }
    unsigned getGeneration() const { return m_generation; }  // changes when device textures are lost

    // Draws rect (texture pixels, y down) of the texture as a quad of rect's size in the space
    // given by transform (its lower-left at (0, 0)).
    void drawTexture(Texture2D* texture, const Rect& rect, const AffineTransform& transform,
                     const Color3B& tint, uint8_t alpha, bool flipX, bool flipY);
    // Draws an already made device texture (labels), w × h pixels, at (0, 0) of transform.
    void drawDeviceTexture(void* device, int w, int h, const AffineTransform& transform,
                           const Color3B& tint, uint8_t alpha);
    void fillRect(const Size& size, const AffineTransform& transform, const Color4B& color);
    void drawTriangles(Texture2D* texture, const std::vector<StreakVertex>& vertices);  // 3 per triangle

    // Visits a node tree that is not shown only to learn which of its pictures are still to be
    // read, and draws nothing; each call does one step: it uploads a band of rows of the
    // picture the last calls read (at most readAheadBandBytes() of pixels: a large picture
    // takes several calls), or else reads the first one still to be read into memory. A scene
    // change calls it a frame at a time while the new scene is hidden, so that the frame where
    // it first shows has little left to read (the browser reads and uploads pictures on its one
    // thread). Labels render their text on the first call, as they would when first drawn.
    // False once none is left.
    bool readAhead(Node& tree, const AffineTransform& transform, uint8_t opacity);
    // As many steps as fit budgetBytes of pixels (a picture read counts its pixels, an upload
    // its band's), at least one: small pictures need not take a frame each.
    bool readAhead(Node& tree, const AffineTransform& transform, uint8_t opacity, size_t budgetBytes);
    // Uploads what readAhead read and has not uploaded yet (called before the tree is drawn).
    void finishReadingAhead();
    // The pictures a tree draws that no renderer has read yet, found by a visit that draws
    // nothing and needs no window (its labels render their text, as readAhead's first visit
    // does), so that a host can read them (Texture2D::readPixels) while it makes its window,
    // and upload them to the window's renderer before its first frame. Runs on any thread
    // while no renderer draws the tree; the pictures come retained.
    static std::vector<Texture2D*> picturesToRead(Node& tree);
    static constexpr size_t kReadAheadBandBytes = size_t(1) << 20;
    size_t readAheadBandBytes() const { return m_bandBytes; }
    void setReadAheadBandBytes(size_t bytes) { m_bandBytes = bytes > 0 ? bytes : 1; }

    // Device textures of this renderer from SDL_Surface pixels.
    void* createDeviceTexture(void* sdlSurface);
    // Software renderers: a new ARGB8888 texture of w x h pixels, locked, and its pixels, for
    // a picture decoded straight into it (null when it cannot be made, or on other renderers).
    // Made and unlocked on the thread that draws; the pixels may be written on any thread in
    // between. Unlocking keeps the texture when it was filled and destroys it otherwise.
    void* createLockedTexture(int width, int height, void*& pixels, int& pitch);
    void* unlockTexture(void* device, bool filled);
    void destroyDeviceTexture(void* device);

    // Saves the last drawn frame as a PNG file, written whole or not at all; false, with one
    // console line, when it fails. The second form hands the reason back instead of printing.
    bool saveFrame(const std::string& pngPath);
    bool saveFrame(const std::string& pngPath, std::string& error);
    // Reads one pixel of the last drawn frame (x, y in pixels, y down).
    Color4B readPixel(int x, int y);

    // The transform from design points (y up) to this renderer's pixels (y down): the GL
    // view's mapping, scaled when the renderer's size differs from the view's frame size.
    // Without a design resolution one design point is one pixel.
    AffineTransform canvasToPixels() const;
    // The live renderer whose generation this is, or null (device textures of renderers that
    // are gone were freed with them).
    static Renderer* liveRendererWithGeneration(unsigned generation);

private:
    // One drawing of a frame, as recorded.
    struct Command {
        enum class Kind : uint8_t { Texture, Fill, Triangles };
        Kind kind = Kind::Texture;
        void* device = nullptr;
        Texture2D* picture = nullptr;              // its device texture is made at the end
        uint64_t serial = 0;                       // of the device texture: a new one differs
        int texWidth = 0, texHeight = 0;
        Rect rect;
        AffineTransform transform;
        Color4B color;                             // tint and alpha, or the fill's colour
        bool flipX = false, flipY = false, blended = false;
        Size size;
        size_t firstVertex = 0, vertexCount = 0;
        // Pixels it may touch (left, top, right, bottom; empty when off the frame), and for
        // a quad of one colour drawn by fillConvexQuad its corners.
        int bounds[4] = {};
        bool solid = false;
        float xs[4] = {}, ys[4] = {};
    };
    Renderer();
    explicit Renderer(bool listed);
    void record(Command& command);
    void execute(const Command& command);
    bool sameDrawing(const Command& a, const Command& b) const;
    void addDamage(const Command& command);
    void addSweptDamage(const Command& before, const Command& after);
    void addDamageRect(int left, int top, int right, int bottom);
    void resolve();                                // draws what the recorded frame changed
    void setClip(int left, int top, int right, int bottom);
    void executeTexture(void* device, int texWidth, int texHeight, const Rect& rect,
                        const AffineTransform& transform, const Color3B& tint, uint8_t alpha, bool flipX,
                        bool flipY, bool blended);
    void executeFill(const Size& size, const AffineTransform& transform, const Color4B& color);
    void executeTriangles(void* device, const StreakVertex* vertices, size_t count);
    void drawQuad(void* device, int texWidth, int texHeight, const Rect& rect,
                  const AffineTransform& transform, const Color3B& tint, uint8_t alpha,
                  bool flipX, bool flipY, bool blended);
    // An upright texture drawn into the software frame, nearest texel: blended, or copied when
    // copy is set (opaque and not modulated).
    bool blendStraight(void* device, int x0, int y0, int w, int h, const AffineTransform& texelToPixel,
                       const Color3B& tint, uint8_t alpha, bool copy);
    bool makeOffscreenTarget(int width, int height);
    void* frameSurface();                          // the SDL_Surface drawn into, if readable
    bool fillConvexQuad(const float xs[4], const float ys[4], uint32_t argb, uint8_t alpha);
    void flush();
    void settle();                                 // makes the frame's pending clear
    void takeNewGeneration();                      // as the list of live renderers sees it
    Renderer* m_nextLive = nullptr;                // the list of live renderers
    bool m_listed = true;                          // in that list (picturesToRead's is not)
    void* m_window = nullptr;                      // SDL_Window*
    void* m_surface = nullptr;                     // SDL_Surface* of an off-screen renderer
    void* m_renderer = nullptr;                    // SDL_Renderer*
    void* m_frame = nullptr;                       // SDL_Surface* drawn into this frame (software only)
    int m_clip[4] = {};                            // left, top, right, bottom: where drawing lands
    // Kept frames: this frame's drawings, the last frame's, and what the last frame was drawn on.
    bool m_keepFrames = false, m_recording = false, m_lastValid = false, m_presentRects = false;
    std::vector<Command> m_commands, m_lastCommands;
    std::vector<Texture2D*> m_toDecode;            // pictures this frame draws for the first time
    bool m_readingAhead = false;                   // inside readAhead: nothing is drawn
    std::vector<Texture2D*> m_toReadAhead;         // what readAhead's visit found unread
    Texture2D* m_readPicture = nullptr;            // retained: read by readAhead, not uploaded
    void* m_readPixels = nullptr;                  // its pixels
    // Its device texture while it is filled a band at a time: the rows filled so far, the
    // pixels in the texture's format when the decoded ones are in another (SDL_Surface*), and
    // for a software renderer the locked texture's pixels.
    void* m_bandDevice = nullptr;
    int m_bandRows = 0;
    void* m_bandSource = nullptr;
    void* m_bandLocked = nullptr;
    int m_bandPitch = 0;
    size_t m_bandBytes = kReadAheadBandBytes;
    bool beginBands(void* sdlSurface);
    bool uploadBand(bool all);                     // true once every row is in
    void dropBands();
    void uploadReadAhead(bool all);
    std::vector<StreakVertex> m_vertices, m_lastVertices;
    std::vector<int> m_damage;                     // rectangles, four ints each
    Color4B m_frameClear, m_lastClear;
    AffineTransform m_canvas, m_lastCanvas;
    void* m_lastSurface = nullptr;
    int m_lastWidth = 0, m_lastHeight = 0;
    long m_drawnArea = 0;
    bool m_presented = false;
    std::unordered_map<void*, uint64_t> m_serials; // device texture -> when it was made
    uint64_t m_nextSerial = 0;
    Color4B m_clear;                               // the clear a software frame still owes
    bool m_clearPending = false;
    bool m_software = false;                       // SDL's software renderer: pixels can be read
    int m_width = 0, m_height = 0;
    unsigned m_generation = 0;
    std::vector<int> m_columns;                    // scratch of blendStraight: texel columns
    std::vector<uint32_t> m_row;                   // and the texels of one row
    // The last large opaque picture copied at a scale by a renderer that draws whole frames (a
    // background drawn every frame at the same place and size), kept scaled so the next frames
    // copy it row by row. Kept frames keep none.
    struct ScaledCopy {
        void* device = nullptr;
        int geometry[8] = {};                      // x0, y0, w, h, left, right, top, bottom
        int clip[4] = {};                          // clipLeft, clipRight, clipTop, clipBottom
        std::vector<uint32_t> pixels;
        bool valid = false;
    } m_scaledCopy;
};

}  // namespace stage
