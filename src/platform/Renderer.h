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
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Types.h"

namespace stage {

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

    // Device textures of this renderer from SDL_Surface pixels.
    void* createDeviceTexture(void* sdlSurface);
    void destroyDeviceTexture(void* device);

    // Saves the last drawn frame as PNG; false, with one console line, when it fails.
    bool saveFrame(const std::string& pngPath);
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
    Renderer();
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
    Renderer* m_nextLive = nullptr;                // the list of live renderers
    void* m_window = nullptr;                      // SDL_Window*
    void* m_surface = nullptr;                     // SDL_Surface* of an off-screen renderer
    void* m_renderer = nullptr;                    // SDL_Renderer*
    void* m_frame = nullptr;                       // SDL_Surface* drawn into this frame (software only)
    Color4B m_clear;                               // the clear a software frame still owes
    bool m_clearPending = false;
    bool m_software = false;                       // SDL's software renderer: pixels can be read
    int m_width = 0, m_height = 0;
    unsigned m_generation = 0;
    std::vector<int> m_columns;                    // scratch of blendStraight: texel columns
    std::vector<uint32_t> m_row;                   // and the texels of one row
    // The last large opaque picture copied at a scale (a window's background, drawn every frame
    // at the same place and size), kept scaled so the next frames copy it row by row.
    struct ScaledCopy {
        void* device = nullptr;
        int geometry[8] = {};                      // x0, y0, w, h, left, right, top, bottom
        int clip[4] = {};                          // clipLeft, clipRight, clipTop, clipBottom
        std::vector<uint32_t> pixels;
        bool valid = false;
    } m_scaledCopy;
};

}  // namespace stage
