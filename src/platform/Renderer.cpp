// Drawing through SDL_Renderer.
//
// A quad arrives as a transform from its own space (lower-left at (0, 0), y up, design points)
// to the canvas. The renderer composes it with the canvas-to-pixel mapping and splits the
// result into what SDL_RenderCopyExF understands: a centre, a size, a clockwise angle and a
// vertical flip. A transform with shear (a turned child of a node scaled unevenly) cannot be
// said that way; such quads go through SDL_RenderGeometry as two textured triangles.
//
// Off-screen pictures and windows are both drawn by SDL's software renderer (a window straight
// into its own surface), so that both look the same. Where SDL's software paths are slow the
// renderer writes the frame's pixels itself: modulated upright sprites (fading, tinted) and
// turned quads of one colour (a one-texel texture scaled up, a turned colour layer), which SDL
// would otherwise scale and rotate into temporary surfaces on every draw.
#include "platform/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>

#include "platform/FileUtils.h"
#include "platform/GLView.h"
#include "platform/Node.h"
#include "platform/Texture2D.h"

namespace stage {

namespace {

// Renderers alive now, linked through m_nextLive (no allocation, nothing to tear down at exit),
// and their generations, under s_liveMutex: a host may make one renderer on a thread of its
// own while it makes its window's.
Renderer* s_firstLive = nullptr;
unsigned s_lastGeneration = 0;
std::mutex s_liveMutex;

unsigned newGeneration() {
    std::lock_guard<std::mutex> lock(s_liveMutex);
    return ++s_lastGeneration;
}

SDL_Renderer* sdl(void* r) {
    return static_cast<SDL_Renderer*>(r);
}

SDL_Color sdlColor(const Color3B& c, uint8_t a) {
    return SDL_Color{c.r, c.g, c.b, a};
}

SDL_FPoint toPixels(const AffineTransform& t, float x, float y) {
    const Vec2 p = t.apply(Vec2(x, y));
    return SDL_FPoint{p.x, p.y};
}

// The blending loops run hot in every build, debugging ones included.
#if defined(__GNUC__) && !defined(__clang__)
#define STAGE_HOT __attribute__((optimize("O3"), target_clones("avx2", "default")))
#define STAGE_INLINE __attribute__((always_inline)) inline
#else
#define STAGE_HOT
#define STAGE_INLINE inline
#endif

// x / 255, rounded, for x up to 255 * 255 * 2.
STAGE_INLINE Uint32 div255(Uint32 x) {
    x += 128;
    return (x + (x >> 8)) >> 8;
}

// SDL's "blend" rule on ARGB8888 with the texture's colour and alpha modulation:
// rgb = src·a + dst·(1 − a), alpha = a + dst alpha·(1 − a), where src and a are modulated.
// Plain arithmetic on each channel, so that the compiler can do several pixels at once.
STAGE_INLINE Uint32 blendPixel(Uint32 s, Uint32 d, Uint32 mr, Uint32 mg, Uint32 mb, Uint32 ma) {
    const Uint32 a = div255((s >> 24) * ma);
    const Uint32 ia = 255 - a;
    const Uint32 r = div255(div255(((s >> 16) & 255) * mr) * a + ((d >> 16) & 255) * ia);
    const Uint32 g = div255(div255(((s >> 8) & 255) * mg) * a + ((d >> 8) & 255) * ia);
    const Uint32 b = div255(div255((s & 255) * mb) * a + (d & 255) * ia);
    const Uint32 da = a + div255((d >> 24) * ia);
    return (da << 24) | (r << 16) | (g << 8) | b;
}

STAGE_HOT void blendRow(Uint32* dst, const Uint32* src, int n, Uint32 mr, Uint32 mg, Uint32 mb, Uint32 ma) {
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(src[i], dst[i], mr, mg, mb, ma);
}

STAGE_HOT void copyRowSampled(Uint32* dst, const Uint32* src, const int* columns, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[columns[i]];
}

// One colour over a span: rgb = c·a + dst·(1 − a), alpha = a + dst alpha·(1 − a), as blendPixel
// with the colour already modulated.
STAGE_HOT void blendSolidRow(Uint32* dst, int n, Uint32 r, Uint32 g, Uint32 b, Uint32 a) {
    const Uint32 ia = 255 - a, ra = r * a, ga = g * a, ba = b * a;
    for (int i = 0; i < n; ++i) {
        const Uint32 d = dst[i];
        const Uint32 rr = div255(ra + ((d >> 16) & 255) * ia);
        const Uint32 gg = div255(ga + ((d >> 8) & 255) * ia);
        const Uint32 bb = div255(ba + (d & 255) * ia);
        const Uint32 da = a + div255((d >> 24) * ia);
        dst[i] = (da << 24) | (rr << 16) | (gg << 8) | bb;
    }
}

// A frame surface the blending loops can write: 32 bits, red, green, blue where ARGB8888 has
// them (a window's XRGB surface has no alpha; what lands in its padding byte is never shown).
bool isArgbLike(const SDL_Surface* s) {
    const SDL_PixelFormat* f = s ? s->format : nullptr;
    return f && f->BytesPerPixel == 4 && f->Rmask == 0x00ff0000 && f->Gmask == 0x0000ff00 &&
           f->Bmask == 0x000000ff && (f->Amask == 0 || f->Amask == 0xff000000);
}

// A GPU device node: without one any OpenGL driver is a software rasteriser, and asking for
// one would only load it (tens of milliseconds of dynamic linking).
bool hasGpuDevice() {
#if defined(__linux__)
    for (const char* node : {"/dev/dri/renderD128", "/dev/dri/renderD129", "/dev/dri/card0", "/dev/nvidia0"})
        if (SDL_RWops* f = SDL_RWFromFile(node, "rb")) {
            SDL_RWclose(f);
            return true;
        }
    return false;
#else
    return true;
#endif
}

// The OpenGL renderer's name when renderer draws through OpenGL, else empty.
std::string glDriverOf(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || SDL_strncmp(info.name, "opengl", 6) != 0)
        return std::string();
    using GetString = const unsigned char* (*)(unsigned);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned kGlRenderer = 0x1F01;
    const unsigned char* name = getString ? getString(kGlRenderer) : nullptr;
    return name ? std::string(reinterpret_cast<const char*>(name)) : std::string();
}

// ARGB8888 <-> ABGR8888 (the same pixels in the other channel order), in place.
void swapRedAndBlue(SDL_Surface* s) {
    for (int y = 0; y < s->h; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const Uint32 p = row[x];
            row[x] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
        }
    }
}

bool sameTransform(const AffineTransform& x, const AffineTransform& y) {
    return x.a == y.a && x.b == y.b && x.c == y.c && x.d == y.d && x.tx == y.tx && x.ty == y.ty;
}

// The part of rect inside a texW × texH texture and q, its texel coordinates (y down from the
// part's top-left) to pixels, given toPixels from the quad's own space. False when nothing of
// it lies inside the texture.
bool clippedQuad(int texWidth, int texHeight, const Rect& rect, bool flipX, bool flipY,
                 const AffineTransform& toPixels, float& x0, float& y0, float& w, float& h, AffineTransform& q) {
    x0 = std::fmax(rect.getMinX(), 0.0f);
    y0 = std::fmax(rect.getMinY(), 0.0f);
    const float x1 = std::fmin(rect.getMaxX(), float(texWidth)), y1 = std::fmin(rect.getMaxY(), float(texHeight));
    w = x1 - x0;
    h = y1 - y0;
    if (w <= 0 || h <= 0) return false;
    // Lower-left of the clipped part in the quad's space (y up), mirrored by the flips.
    const float offsetX = flipX ? rect.getMaxX() - x1 : x0 - rect.getMinX();
    const float offsetY = flipY ? y0 - rect.getMinY() : rect.getMaxY() - y1;
    const AffineTransform local = toPixels.concat(AffineTransform{1, 0, 0, 1, offsetX, offsetY});
    q = local.concat(AffineTransform{flipX ? -1.0f : 1.0f, 0, 0, flipY ? 1.0f : -1.0f, flipX ? w : 0.0f, flipY ? 0.0f : h});
    return true;
}

// The pixels [first, end) of row y whose centres lie inside a convex quad (corners in order);
// false when none do. The rule of fillConvexQuad, shared with its damage.
bool quadRowSpan(const float xs[4], const float ys[4], int y, int width, int& first, int& end) {
    const float yc = float(y) + 0.5f;
    float left = INFINITY, right = -INFINITY;
    for (int i = 0; i < 4; ++i) {
        const int j = (i + 1) & 3;
        const float ya = ys[i], yb = ys[j];
        if ((ya <= yc && yc < yb) || (yb <= yc && yc < ya)) {
            const float x = xs[i] + (yc - ya) * (xs[j] - xs[i]) / (yb - ya);
            left = std::fmin(left, x);
            right = std::fmax(right, x);
        }
    }
    if (!(left < right)) return false;
    first = std::max(int(std::ceil(left - 0.5f)), 0);
    end = std::min(int(std::ceil(right - 0.5f)), width);
    return first < end;
}

std::string& lastChoice() {
    static std::string* text = new std::string();
    return *text;
}

// The browser's animation frames pace the drawing; a swap interval would ask for a main loop
// timing of its own.
#ifdef __EMSCRIPTEN__
constexpr Uint32 kGpuFlags = SDL_RENDERER_ACCELERATED;
#else
constexpr Uint32 kGpuFlags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC;
#endif

STAGE_HOT void copyRowSampled(Uint32* dst, const Uint32* src, const int* columns, int n);

// Scaled rows: the texels are gathered first, so that the blending runs on whole vectors.
void blendRowSampled(Uint32* dst, const Uint32* src, const int* columns, int n, Uint32 mr, Uint32 mg, Uint32 mb,
                     Uint32 ma, Uint32* scratch) {
    copyRowSampled(scratch, src, columns, n);
    blendRow(dst, scratch, n, mr, mg, mb, ma);
}

}  // namespace

bool isSoftwareRasteriser(const std::string& glDriver) {
    std::string lower(glDriver);
    for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "software renderer"})
        if (lower.find(word) != std::string::npos) return true;
    return false;
}

RenderChoice chooseRenderPath(const char* forced, bool gpuDevice, const std::string& glDriver) {
    if (forced && *forced) {
        if (SDL_strcasecmp(forced, "software") == 0) return {RenderPath::Software, "QUORRIN_RENDERER=software"};
        if (SDL_strcasecmp(forced, "gpu") == 0 || SDL_strcasecmp(forced, "accelerated") == 0)
            return {RenderPath::Accelerated, std::string("QUORRIN_RENDERER=") + forced};
    }
    if (!gpuDevice) return {RenderPath::Software, "no GPU device"};
    if (glDriver.empty()) return {RenderPath::Software, "no OpenGL driver"};
    if (isSoftwareRasteriser(glDriver))
        return {RenderPath::Software, "OpenGL driver " + glDriver + " is a software rasteriser"};
    return {RenderPath::Accelerated, "OpenGL driver " + glDriver};
}

const std::string& Renderer::lastWindowChoice() { return lastChoice(); }

Renderer::Renderer() : Renderer(true) {}

Renderer::Renderer(bool listed) : m_listed(listed) {
    if (!listed) return;
    std::lock_guard<std::mutex> lock(s_liveMutex);
    m_nextLive = s_firstLive;
    s_firstLive = this;
}

void Renderer::takeNewGeneration() {
    const unsigned generation = newGeneration();
    std::lock_guard<std::mutex> lock(s_liveMutex);
    m_generation = generation;
}

Renderer::~Renderer() {
    // A picture read ahead and not uploaded lets its pixels go: it is read again when drawn.
    dropBands();
    Texture2D::freePixels(m_readPixels);
    if (m_readPicture) m_readPicture->release();
    if (m_listed) {
        std::lock_guard<std::mutex> lock(s_liveMutex);
        for (Renderer** link = &s_firstLive; *link; link = &(*link)->m_nextLive)
            if (*link == this) {
                *link = m_nextLive;
                break;
            }
    }
    // Destroying the SDL renderer frees every device texture made by it.
    if (m_renderer) SDL_DestroyRenderer(sdl(m_renderer));
    if (m_surface) SDL_FreeSurface(static_cast<SDL_Surface*>(m_surface));
}

Renderer* Renderer::liveRendererWithGeneration(unsigned generation) {
    if (generation == 0) return nullptr;
    std::lock_guard<std::mutex> lock(s_liveMutex);
    for (Renderer* r = s_firstLive; r; r = r->m_nextLive)
        if (r->m_generation == generation) return r;
    return nullptr;
}

bool Renderer::makeOffscreenTarget(int width, int height) {
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!surface) {
        std::fprintf(stderr, "stage: cannot make a %dx%d picture to draw into: %s\n", width, height,
                     SDL_GetError());
        return false;
    }
    SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
    if (!renderer) {
        std::fprintf(stderr, "stage: cannot draw into a picture: %s\n", SDL_GetError());
        SDL_FreeSurface(surface);
        return false;
    }
    dropBands();                                   // a picture read ahead starts its bands again
    if (m_renderer) SDL_DestroyRenderer(sdl(m_renderer));  // and every texture made by it
    if (m_surface) SDL_FreeSurface(static_cast<SDL_Surface*>(m_surface));
    m_scaledCopy = ScaledCopy();
    m_serials.clear();
    m_lastValid = false;
    m_surface = surface;
    m_frame = surface;
    m_software = true;
    m_renderer = renderer;
    m_width = width;
    m_height = height;
    takeNewGeneration();
    SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_BLEND);
    return true;
}

std::unique_ptr<Renderer> Renderer::createOffscreen(int width, int height) {
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "stage: cannot draw into a picture of %dx%d pixels\n", width, height);
        return nullptr;
    }
    std::unique_ptr<Renderer> renderer(new Renderer());
    if (!renderer->makeOffscreenTarget(width, height)) return nullptr;
    return renderer;
}

std::unique_ptr<Renderer> Renderer::createForWindow(void* sdlWindow) {
    if (!sdlWindow) return nullptr;
    SDL_Window* window = static_cast<SDL_Window*>(sdlWindow);
    const char* forced = SDL_getenv("QUORRIN_RENDERER");
    const bool gpuDevice = hasGpuDevice();
    SDL_Renderer* sdlRenderer = nullptr;
    RenderChoice choice = chooseRenderPath(forced, gpuDevice, std::string());
    const bool forcedSoftware = choice.path == RenderPath::Software && forced && SDL_strcasecmp(forced, "software") == 0;
    if (choice.path == RenderPath::Accelerated || (gpuDevice && !forcedSoftware)) {
        // The driver's name is known only once a GL renderer exists.
        sdlRenderer = SDL_CreateRenderer(window, -1, kGpuFlags);
        std::string driver = sdlRenderer ? glDriverOf(sdlRenderer) : std::string();
        if (sdlRenderer && driver.empty()) {
            // Not OpenGL (another accelerated backend): it is a GPU's all the same.
            SDL_RendererInfo info;
            if (SDL_GetRendererInfo(sdlRenderer, &info) == 0 && !(info.flags & SDL_RENDERER_SOFTWARE) && info.name)
                driver = info.name;
        }
        choice = chooseRenderPath(forced, gpuDevice, driver);
        if (choice.path == RenderPath::Software && sdlRenderer) {
            SDL_DestroyRenderer(sdlRenderer);
            sdlRenderer = nullptr;
        }
    }
    bool software = false;
    if (!sdlRenderer && choice.path == RenderPath::Software) {
        // The window's surface must be plain memory shown by the video driver, not a texture
        // of a GL renderer made behind it (that would load the GL driver all the same).
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        sdlRenderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        software = sdlRenderer != nullptr;
    }
    if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, 0);
    if (!sdlRenderer) {
        std::fprintf(stderr, "stage: cannot draw into the window: %s\n", SDL_GetError());
        return nullptr;
    }
    SDL_RendererInfo info;
    if (!software) software = SDL_GetRendererInfo(sdlRenderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
    lastChoice() = std::string(software ? "software" : "accelerated") + " (" + choice.reason + ")";
    std::unique_ptr<Renderer> renderer(new Renderer());
    renderer->m_window = window;
    renderer->m_renderer = sdlRenderer;
    renderer->m_software = software;
    renderer->takeNewGeneration();
    SDL_GetRendererOutputSize(sdlRenderer, &renderer->m_width, &renderer->m_height);
    SDL_SetRenderDrawBlendMode(sdlRenderer, SDL_BLENDMODE_BLEND);
    renderer->setKeepsFrames(true);
    return renderer;
}

void Renderer::resize(int width, int height) {
    if (m_window) {
        // The window's renderer follows the window; its textures stay.
        SDL_GetRendererOutputSize(sdl(m_renderer), &m_width, &m_height);
        return;
    }
    if (width <= 0 || height <= 0 || (width == m_width && height == m_height)) return;
    makeOffscreenTarget(width, height);
}

AffineTransform Renderer::canvasToPixels() const {
    const GLView* view = GLView::getInstance();
    const Size frame = view->getFrameSize();
    const Size design = view->getDesignResolutionSize();
    if (frame.width <= 0 || frame.height <= 0 || design.width <= 0 || design.height <= 0)
        return AffineTransform{1, 0, 0, -1, 0, float(m_height)};
    // The view's own mapping, read off three points, so that drawing and touches agree.
    const Vec2 o = view->designToFrame(Vec2(0, 0));
    const Vec2 ex = view->designToFrame(Vec2(1, 0)) - o;
    const Vec2 ey = view->designToFrame(Vec2(0, 1)) - o;
    const float kx = float(m_width) / frame.width, ky = float(m_height) / frame.height;
    return AffineTransform{ex.x * kx, ex.y * ky, ey.x * kx, ey.y * ky, o.x * kx, o.y * ky};
}

void* Renderer::frameSurface() {
    if (!m_software) return nullptr;
    if (m_surface) return m_surface;
    // A window's surface is made again when the window changes size; SDL's software renderer
    // draws into whichever is current.
    SDL_Surface* s = SDL_GetWindowSurface(static_cast<SDL_Window*>(m_window));
    return isArgbLike(s) ? s : nullptr;
}

void Renderer::beginFrame(const Color4B& clear) {
    if (!m_renderer) return;
    if (m_window) {
        SDL_GetRendererOutputSize(sdl(m_renderer), &m_width, &m_height);
        m_frame = frameSurface();
        // The surface may be larger than the renderer's output for a moment after a resize.
        if (SDL_Surface* s = static_cast<SDL_Surface*>(m_frame); s && (s->w < m_width || s->h < m_height))
            m_frame = nullptr;
    }
    setClip(0, 0, m_width, m_height);
    m_presentRects = false;
    if (m_keepFrames) {
        // Drawn at the end, where it differs from the last frame.
        m_recording = true;
        m_commands.clear();
        m_toDecode.clear();
        m_vertices.clear();
        m_frameClear = clear;
        m_canvas = canvasToPixels();
        return;
    }
    // A software frame is cleared only when something is drawn that does not cover it whole:
    // a screen's opaque colour layer and full-screen background would paint it twice more.
    m_clear = clear;
    m_clearPending = true;
    if (!m_frame) settle();
}

void Renderer::setKeepsFrames(bool keep) {
    m_keepFrames = keep;
    m_lastValid = false;
    if (keep) m_scaledCopy = ScaledCopy();
}

void Renderer::invalidate() { m_lastValid = false; }

void Renderer::setClip(int left, int top, int right, int bottom) {
    m_clip[0] = left;
    m_clip[1] = top;
    m_clip[2] = right;
    m_clip[3] = bottom;
    if (!m_renderer) return;
    if (left <= 0 && top <= 0 && right >= m_width && bottom >= m_height) {
        SDL_RenderSetClipRect(sdl(m_renderer), nullptr);
    } else {
        const SDL_Rect r{left, top, right - left, bottom - top};
        SDL_RenderSetClipRect(sdl(m_renderer), &r);
    }
}

void Renderer::settle() {
    if (!m_clearPending) return;
    m_clearPending = false;
    SDL_SetRenderDrawColor(sdl(m_renderer), m_clear.r, m_clear.g, m_clear.b, m_clear.a);
    if (m_clip[0] <= 0 && m_clip[1] <= 0 && m_clip[2] >= m_width && m_clip[3] >= m_height) {
        SDL_RenderClear(sdl(m_renderer));
    } else {
        // A clear ignores the clip: the same pixels as a fill that replaces them.
        SDL_SetRenderDrawBlendMode(sdl(m_renderer), SDL_BLENDMODE_NONE);
        const SDL_Rect r{m_clip[0], m_clip[1], m_clip[2] - m_clip[0], m_clip[3] - m_clip[1]};
        SDL_RenderFillRect(sdl(m_renderer), &r);
        SDL_SetRenderDrawBlendMode(sdl(m_renderer), SDL_BLENDMODE_BLEND);
    }
}

// ---- kept frames ------------------------------------------------------------------------------

void Renderer::record(Command& c) {
    if (const auto found = m_serials.find(c.device); c.device && found != m_serials.end()) c.serial = found->second;
    float minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    auto include = [&](float x, float y) {
        minX = std::fmin(minX, x);
        maxX = std::fmax(maxX, x);
        minY = std::fmin(minY, y);
        maxY = std::fmax(maxY, y);
    };
    bool finite = true;
    switch (c.kind) {
        case Command::Kind::Texture: {
            float x0, y0, w, h;
            AffineTransform q;
            if (!clippedQuad(c.texWidth, c.texHeight, c.rect, c.flipX, c.flipY, m_canvas.concat(c.transform), x0, y0,
                             w, h, q))
                return;                            // nothing of it is drawn
            const float xs[4] = {q.tx, q.a * w + q.tx, q.a * w + q.c * h + q.tx, q.c * h + q.tx};
            const float ys[4] = {q.ty, q.b * w + q.ty, q.b * w + q.d * h + q.ty, q.d * h + q.ty};
            for (int i = 0; i < 4; ++i) include(xs[i], ys[i]);
            const bool upright = std::fabs(q.b) < 1e-6f && std::fabs(q.c) < 1e-6f;
            c.solid = m_software && m_frame && !upright && std::lround(w) == 1 && std::lround(h) == 1;
            std::copy(xs, xs + 4, c.xs);
            std::copy(ys, ys + 4, c.ys);
            break;
        }
        case Command::Kind::Fill: {
            const AffineTransform t = m_canvas.concat(c.transform);
            const float w = c.size.width, h = c.size.height;
            const float xs[4] = {t.tx, t.a * w + t.tx, t.a * w + t.c * h + t.tx, t.c * h + t.tx};
            const float ys[4] = {t.ty, t.b * w + t.ty, t.b * w + t.d * h + t.ty, t.d * h + t.ty};
            for (int i = 0; i < 4; ++i) include(xs[i], ys[i]);
            c.solid = m_software && m_frame && !(std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f);
            std::copy(xs, xs + 4, c.xs);
            std::copy(ys, ys + 4, c.ys);
            break;
        }
        case Command::Kind::Triangles:
            for (size_t i = 0; i < c.vertexCount; ++i) {
                const Vec2 p = m_canvas.apply(m_vertices[c.firstVertex + i].position);
                include(p.x, p.y);
            }
            break;
    }
    finite = std::isfinite(minX) && std::isfinite(maxX) && std::isfinite(minY) && std::isfinite(maxY);
    // A margin for the rounding of every drawing path.
    c.bounds[0] = finite ? std::max(int(std::floor(std::fmax(minX, -1e6f))) - 2, 0) : 0;
    c.bounds[1] = finite ? std::max(int(std::floor(std::fmax(minY, -1e6f))) - 2, 0) : 0;
    c.bounds[2] = finite ? std::min(int(std::ceil(std::fmin(maxX, 1e6f))) + 2, m_width) : m_width;
    c.bounds[3] = finite ? std::min(int(std::ceil(std::fmin(maxY, 1e6f))) + 2, m_height) : m_height;
    if (!finite) c.solid = false;
    m_commands.push_back(c);
}

bool Renderer::sameDrawing(const Command& a, const Command& b) const {
    if (a.kind != b.kind || a.device != b.device || a.serial != b.serial || a.texWidth != b.texWidth ||
        a.texHeight != b.texHeight || !a.rect.equals(b.rect) || !sameTransform(a.transform, b.transform) ||
        a.color != b.color || a.flipX != b.flipX || a.flipY != b.flipY || a.blended != b.blended ||
        a.size != b.size || a.vertexCount != b.vertexCount)
        return false;
    for (size_t i = 0; i < a.vertexCount; ++i) {
        const StreakVertex& u = m_vertices[a.firstVertex + i];
        const StreakVertex& v = m_lastVertices[b.firstVertex + i];
        if (!(u.position == v.position) || u.u != v.u || u.v != v.v || u.color != v.color) return false;
    }
    return true;
}

void Renderer::addDamageRect(int left, int top, int right, int bottom) {
    left = std::max(left, 0);
    top = std::max(top, 0);
    right = std::min(right, m_width);
    bottom = std::min(bottom, m_height);
    if (left >= right || top >= bottom) return;
    m_damage.insert(m_damage.end(), {left, top, right, bottom});
}

void Renderer::addDamage(const Command& c) { addDamageRect(c.bounds[0], c.bounds[1], c.bounds[2], c.bounds[3]); }

// Two quads of one colour, the same but for their place: only the pixels one covers and the
// other does not can change, row by row; gathered in bands of rows, one rectangle a band for
// the left edges and one for the right.
void Renderer::addSweptDamage(const Command& before, const Command& after) {
    constexpr int kBand = 16;
    const int top = std::min(before.bounds[1], after.bounds[1]);
    const int bottom = std::max(before.bounds[3], after.bounds[3]);
    for (int band = top; band < bottom; band += kBand) {
        int l0 = INT32_MAX, l1 = -1, r0 = INT32_MAX, r1 = -1;
        for (int y = band; y < std::min(band + kBand, bottom); ++y) {
            int f0 = 0, e0 = 0, f1 = 0, e1 = 0;
            const bool a = quadRowSpan(before.xs, before.ys, y, m_width, f0, e0);
            const bool b = quadRowSpan(after.xs, after.ys, y, m_width, f1, e1);
            if (!a && !b) continue;
            if (a != b) {
                const int f = a ? f0 : f1, e = a ? e0 : e1;
                l0 = std::min(l0, f);
                l1 = std::max(l1, e);
                continue;
            }
            if (f0 != f1) {
                l0 = std::min(l0, std::min(f0, f1));
                l1 = std::max(l1, std::max(f0, f1));
            }
            if (e0 != e1) {
                r0 = std::min(r0, std::min(e0, e1));
                r1 = std::max(r1, std::max(e0, e1));
            }
        }
        const int bandEnd = std::min(band + kBand, bottom);
        if (l0 < l1 && r0 < r1 && l1 >= r0) {
            addDamageRect(std::min(l0, r0), band, std::max(l1, r1), bandEnd);
        } else {
            if (l0 < l1) addDamageRect(l0, band, l1, bandEnd);
            if (r0 < r1) addDamageRect(r0, band, r1, bandEnd);
        }
    }
}

void Renderer::resolve() {
    m_recording = false;
    m_damage.clear();
    if (!m_toDecode.empty()) {
        Texture2D::prepareTogether(*this, m_toDecode);
        m_toDecode.clear();
        for (Command& c : m_commands) {
            if (!c.picture) continue;
            c.device = c.picture->deviceTexture(*this);
            c.texWidth = c.picture->getPixelsWide();
            c.texHeight = c.picture->getPixelsHigh();
            c.blended = c.picture->hasAlpha();
            c.picture = nullptr;
            const auto found = m_serials.find(c.device);
            c.serial = found == m_serials.end() ? 0 : found->second;
        }
        m_commands.erase(std::remove_if(m_commands.begin(), m_commands.end(),
                                        [](const Command& c) { return c.kind == Command::Kind::Texture && !c.device; }),
                         m_commands.end());
    }
    const long frameArea = long(m_width) * long(m_height);
    bool whole = !m_lastValid || (m_software && !m_frame) || m_frame != m_lastSurface || m_width != m_lastWidth ||
                 m_height != m_lastHeight || m_frameClear != m_lastClear || !sameTransform(m_canvas, m_lastCanvas);
    if (!whole) {
        const size_t n = m_commands.size(), m = m_lastCommands.size(), shorter = std::min(n, m);
        size_t prefix = 0, suffix = 0;
        while (prefix < shorter && sameDrawing(m_commands[prefix], m_lastCommands[prefix])) ++prefix;
        while (suffix < shorter - prefix && sameDrawing(m_commands[n - 1 - suffix], m_lastCommands[m - 1 - suffix]))
            ++suffix;
        if (n == m) {
            for (size_t i = prefix; i < n - suffix; ++i) {
                const Command& now = m_commands[i];
                const Command& then = m_lastCommands[i];
                Command moved = now;               // the same drawing but for its place?
                moved.transform = then.transform;
                if (now.solid && then.solid && sameDrawing(moved, then)) {
                    addSweptDamage(then, now);
                } else if (!sameDrawing(now, then)) {
                    addDamage(then);
                    addDamage(now);
                }
            }
        } else {
            for (size_t i = prefix; i < n - suffix; ++i) addDamage(m_commands[i]);
            for (size_t i = prefix; i < m - suffix; ++i) addDamage(m_lastCommands[i]);
        }
        long area = 0;
        for (size_t i = 0; i < m_damage.size(); i += 4)
            area += long(m_damage[i + 2] - m_damage[i]) * long(m_damage[i + 3] - m_damage[i + 1]);
        // Past half the frame (or without a frame of our own to write) one whole frame is cheaper.
        if (area * 2 > frameArea || !m_frame) whole = !m_damage.empty();
        if (m_damage.empty()) {
            m_drawnArea = 0;
            m_presentRects = true;                 // nothing to present
        }
    }
    if (whole) {
        m_damage.assign({0, 0, m_width, m_height});
        m_presentRects = false;
    } else if (!m_damage.empty()) {
        m_presentRects = true;
    }
    m_drawnArea = 0;
    for (size_t r = 0; r < m_damage.size(); r += 4) {
        const int* rect = &m_damage[r];
        setClip(rect[0], rect[1], rect[2], rect[3]);
        m_clear = m_frameClear;
        m_clearPending = true;
        if (!m_frame) settle();
        for (const Command& c : m_commands)
            if (c.bounds[0] < rect[2] && rect[0] < c.bounds[2] && c.bounds[1] < rect[3] && rect[1] < c.bounds[3])
                execute(c);
        settle();
        m_drawnArea += long(rect[2] - rect[0]) * long(rect[3] - rect[1]);
    }
    setClip(0, 0, m_width, m_height);
    std::swap(m_commands, m_lastCommands);
    std::swap(m_vertices, m_lastVertices);
    m_lastValid = true;
    m_lastSurface = m_frame;
    m_lastWidth = m_width;
    m_lastHeight = m_height;
    m_lastClear = m_frameClear;
    m_lastCanvas = m_canvas;
}

void Renderer::execute(const Command& c) {
    switch (c.kind) {
        case Command::Kind::Texture:
            executeTexture(c.device, c.texWidth, c.texHeight, c.rect, c.transform, Color3B(c.color.r, c.color.g, c.color.b),
                           c.color.a, c.flipX, c.flipY, c.blended);
            break;
        case Command::Kind::Fill: executeFill(c.size, c.transform, c.color); break;
        case Command::Kind::Triangles: executeTriangles(c.device, m_vertices.data() + c.firstVertex, c.vertexCount); break;
    }
}

void Renderer::flush() {
    if (m_renderer) SDL_RenderFlush(sdl(m_renderer));
}

void Renderer::endFrame() {
    if (!m_renderer) return;
    if (m_recording) resolve();
    settle();
    m_presented = m_window && (!m_presentRects || !m_damage.empty());
    if (!m_window) {
        flush();
    } else if (!m_presentRects) {
        SDL_RenderPresent(sdl(m_renderer));
    } else if (!m_damage.empty()) {
        // Software frames are the window's own surface: only what was drawn goes to the screen.
        SDL_RenderFlush(sdl(m_renderer));
        std::vector<SDL_Rect> rects;
        rects.reserve(m_damage.size() / 4);
        for (size_t r = 0; r < m_damage.size(); r += 4)
            rects.push_back(SDL_Rect{m_damage[r], m_damage[r + 1], m_damage[r + 2] - m_damage[r],
                                     m_damage[r + 3] - m_damage[r + 1]});
        SDL_UpdateWindowSurfaceRects(static_cast<SDL_Window*>(m_window), rects.data(), int(rects.size()));
    }
}

void Renderer::drawTexture(Texture2D* texture, const Rect& rect, const AffineTransform& transform,
                           const Color3B& tint, uint8_t alpha, bool flipX, bool flipY) {
    if (!texture || alpha == 0 || (!m_renderer && !m_readingAhead)) return;
    if (m_readingAhead) {
        if (texture->needsDecoding(*this)) m_toReadAhead.push_back(texture);
        return;
    }
    if (m_recording && texture->needsDecoding(*this)) {
        // Read at the end of the frame, together with the frame's other new pictures.
        Command c;
        c.kind = Command::Kind::Texture;
        c.picture = texture;
        c.texWidth = texture->getPixelsWide();
        c.texHeight = texture->getPixelsHigh();
        c.rect = rect;
        c.transform = transform;
        c.color = Color4B(tint.r, tint.g, tint.b, alpha);
        c.flipX = flipX;
        c.flipY = flipY;
        c.blended = texture->hasAlpha();
        m_toDecode.push_back(texture);
        record(c);
        return;
    }
    void* device = texture->deviceTexture(*this);
    if (!device) return;
    executeTexture(device, texture->getPixelsWide(), texture->getPixelsHigh(), rect, transform, tint, alpha, flipX,
                   flipY, texture->hasAlpha());
}

void Renderer::drawDeviceTexture(void* device, int w, int h, const AffineTransform& transform,
                                 const Color3B& tint, uint8_t alpha) {
    if (!device || alpha == 0 || !m_renderer || m_readingAhead) return;
    executeTexture(device, w, h, Rect(0, 0, float(w), float(h)), transform, tint, alpha, false, false, true);
}

bool Renderer::readAhead(Node& tree, const AffineTransform& transform, uint8_t opacity) {
    return readAhead(tree, transform, opacity, 0);
}

// Steps while they fit the budget, the first always; a step's pixels are known before it is
// taken (a band's rows, a picture's size from its header), so none goes past it but the first.
bool Renderer::readAhead(Node& tree, const AffineTransform& transform, uint8_t opacity, size_t budgetBytes) {
    if (!m_renderer || m_readingAhead) return false;
    size_t done = 0;
    for (bool first = true;; first = false) {
        if (!first && done >= budgetBytes) return true;
        if (m_readPicture) {
            const size_t w = size_t(std::max(0, m_readPicture->getPixelsWide()));
            const size_t left = w * 4 * size_t(std::max(0, m_readPicture->getPixelsHigh() - m_bandRows));
            const size_t bytes = std::min(left, std::max(m_bandBytes, w * 4));
            if (!first && done + bytes > budgetBytes) return true;
            uploadReadAhead(false);
            done += std::max<size_t>(bytes, 1);
            continue;
        }
        m_readingAhead = true;
        m_toReadAhead.clear();
        tree.visit(*this, transform, opacity);
        m_readingAhead = false;
        Texture2D* next = nullptr;
        for (Texture2D* picture : m_toReadAhead)
            if (picture->needsDecoding(*this)) {
                next = picture;
                break;
            }
        if (!next) return false;
        const size_t bytes = size_t(std::max(0, next->getPixelsWide())) * size_t(std::max(0, next->getPixelsHigh())) * 4;
        if (!first && done + bytes > budgetBytes) return true;
        next->retain();
        m_readPicture = next;
        m_readPixels = next->readPixels();
        done += std::max<size_t>(bytes, 1);
    }
}

std::vector<Texture2D*> Renderer::picturesToRead(Node& tree) {
    Renderer finder(false);                        // no SDL renderer, no generation: draws nothing
    finder.m_readingAhead = true;
    tree.visit(finder, AffineTransform::identity(), 255);
    std::vector<Texture2D*> pictures;
    for (Texture2D* picture : finder.m_toReadAhead)
        if (std::find(pictures.begin(), pictures.end(), picture) == pictures.end()) {
            picture->retain();
            pictures.push_back(picture);
        }
    return pictures;
}

void Renderer::finishReadingAhead() {
    if (m_readPicture) uploadReadAhead(true);
}

// The next band of the picture read ahead, or all of it that is left; once every row is in,
// the picture takes the texture. A picture that cannot be filled in bands (unreadable: the
// upload reads it again and says why; paletted or colour-keyed; drawn meanwhile and so
// uploaded already) goes the way of a first draw, whole.
void Renderer::uploadReadAhead(bool all) {
    Texture2D* picture = m_readPicture;
    void* pixels = m_readPixels;
    const bool banded = m_renderer && pixels && picture->needsDecoding(*this) && beginBands(pixels);
    if (banded && !uploadBand(all)) return;
    m_readPicture = nullptr;
    m_readPixels = nullptr;
    void* device = m_bandDevice;
    const bool whole = banded && m_bandRows >= static_cast<SDL_Surface*>(pixels)->h;
    if (whole) {
        m_bandDevice = nullptr;
        if (m_software) device = unlockTexture(device, true);
    }
    dropBands();
    if (whole && device) picture->adoptUpload(*this, device, pixels);
    else if (m_renderer) picture->uploadPixels(*this, pixels);
    else Texture2D::freePixels(pixels);
    picture->release();
}

// Makes the texture the bands go into (once per picture), in the format a whole upload would
// give it: false where the picture has to be uploaded whole.
bool Renderer::beginBands(void* sdlSurface) {
    if (m_bandDevice) return true;
    SDL_Surface* surface = static_cast<SDL_Surface*>(sdlSurface);
    if (surface->w <= 0 || surface->h <= 0 || surface->format->palette || SDL_HasColorKey(surface) ||
        SDL_MUSTLOCK(surface))
        return false;
    m_bandRows = 0;
    if (m_software) {
        m_bandDevice = createLockedTexture(surface->w, surface->h, m_bandLocked, m_bandPitch);
        return m_bandDevice != nullptr;
    }
    // As SDL_CreateTextureFromSurface chooses: the surface's own format where the renderer
    // takes it, else the first of the renderer's with alpha as the picture has it.
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(sdl(m_renderer), &info) != 0 || info.num_texture_formats == 0) return false;
    Uint32 format = SDL_PIXELFORMAT_UNKNOWN;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i)
        if (info.texture_formats[i] == surface->format->format) format = surface->format->format;
    if (format == SDL_PIXELFORMAT_UNKNOWN) {
        format = info.texture_formats[0];
        const bool alpha = surface->format->Amask != 0;
        for (Uint32 i = 0; i < info.num_texture_formats; ++i)
            if (!SDL_ISPIXELFORMAT_FOURCC(info.texture_formats[i]) &&
                bool(SDL_ISPIXELFORMAT_ALPHA(info.texture_formats[i])) == alpha) {
                format = info.texture_formats[i];
                break;
            }
    }
    if (format != surface->format->format) {
        m_bandSource = SDL_ConvertSurfaceFormat(surface, format, 0);
        if (!m_bandSource) return false;
    }
    SDL_Texture* texture = SDL_CreateTexture(sdl(m_renderer), format, SDL_TEXTUREACCESS_STATIC, surface->w, surface->h);
    if (!texture) {
        dropBands();
        return false;
    }
    SDL_BlendMode blend = SDL_BLENDMODE_NONE;
    SDL_GetSurfaceBlendMode(surface, &blend);
    SDL_SetTextureBlendMode(texture, blend);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    m_serials[texture] = ++m_nextSerial;
    m_bandDevice = texture;
    return true;
}

bool Renderer::uploadBand(bool all) {
    SDL_Surface* decoded = static_cast<SDL_Surface*>(m_readPixels);
    SDL_Surface* source = m_bandSource ? static_cast<SDL_Surface*>(m_bandSource) : decoded;
    const int left = source->h - m_bandRows;
    const int perBand = int(std::clamp<size_t>(m_bandBytes / (size_t(source->w) * 4), 1, size_t(source->h)));
    const int rows = all ? left : std::min(left, perBand);
    const Uint8* from = static_cast<const Uint8*>(source->pixels) + size_t(m_bandRows) * size_t(source->pitch);
    bool ok;
    if (m_software) {
        ok = SDL_ConvertPixels(source->w, rows, source->format->format, from, source->pitch, SDL_PIXELFORMAT_ARGB8888,
                               static_cast<Uint8*>(m_bandLocked) + size_t(m_bandRows) * size_t(m_bandPitch),
                               m_bandPitch) == 0;
    } else {
        const SDL_Rect band{0, m_bandRows, source->w, rows};
        ok = SDL_UpdateTexture(static_cast<SDL_Texture*>(m_bandDevice), &band, from, source->pitch) == 0;
    }
    if (!ok) {
        // Uploaded whole instead, the way a first draw does it.
        dropBands();
        return true;
    }
    m_bandRows += rows;
    return m_bandRows >= source->h;
}

// Lets go of a texture being filled, and of the converted pixels.
void Renderer::dropBands() {
    if (m_bandDevice) {
        if (m_software) unlockTexture(m_bandDevice, false);
        else destroyDeviceTexture(m_bandDevice);
    }
    m_bandDevice = nullptr;
    if (m_bandSource) SDL_FreeSurface(static_cast<SDL_Surface*>(m_bandSource));
    m_bandSource = nullptr;
    m_bandLocked = nullptr;
    m_bandPitch = 0;
    m_bandRows = 0;
}

void Renderer::executeTexture(void* device, int texWidth, int texHeight, const Rect& rect,
                              const AffineTransform& transform, const Color3B& tint, uint8_t alpha, bool flipX,
                              bool flipY, bool blended) {
    if (m_recording) {
        Command c;
        c.kind = Command::Kind::Texture;
        c.device = device;
        c.texWidth = texWidth;
        c.texHeight = texHeight;
        c.rect = rect;
        c.transform = transform;
        c.color = Color4B(tint.r, tint.g, tint.b, alpha);
        c.flipX = flipX;
        c.flipY = flipY;
        c.blended = blended;
        record(c);
        return;
    }
    drawQuad(device, texWidth, texHeight, rect, transform, tint, alpha, flipX, flipY, blended);
}

void Renderer::drawQuad(void* device, int texWidth, int texHeight, const Rect& rect,
                        const AffineTransform& transform, const Color3B& tint, uint8_t alpha, bool flipX,
                        bool flipY, bool blended) {
    // Only the part of the rectangle inside the texture is drawn, where it would stand.
    // q: texel coordinates inside the clipped part (y down from its top-left) -> pixels.
    float x0, y0, w, h;
    AffineTransform q;
    if (!clippedQuad(texWidth, texHeight, rect, flipX, flipY, canvasToPixels().concat(transform), x0, y0, w, h, q))
        return;
    const float x1 = std::fmin(rect.getMaxX(), float(texWidth)), y1 = std::fmin(rect.getMaxY(), float(texHeight));

    SDL_Texture* texture = static_cast<SDL_Texture*>(device);
    // SDL's software blits are quick for plain copies and plain blending at one texel a pixel,
    // slow once the colour or the alpha is modulated (fading sprites) or the picture is scaled
    // or mirrored (every picture of a window smaller than the design): those we draw ourselves
    // when upright.
    const bool upright = std::fabs(q.b) < 1e-6f && std::fabs(q.c) < 1e-6f;
    const bool modulated = alpha < 255 || tint != Color3B::WHITE;
    const bool oneToOne = std::fabs(q.a - 1) < 1e-4f && std::fabs(q.d - 1) < 1e-4f;
    if (m_frame && upright && (modulated || !oneToOne) &&
        blendStraight(device, int(x0), int(y0), int(std::lround(w)), int(std::lround(h)), q, tint, alpha,
                      !blended && !modulated))
        return;
    // One texel turned or sheared: a polygon of one colour.
    if (m_frame && !upright && std::lround(w) == 1 && std::lround(h) == 1) {
        Uint32 format = 0;
        int access = 0;
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_QueryTexture(texture, &format, &access, nullptr, nullptr) == 0 &&
            format == SDL_PIXELFORMAT_ARGB8888 && access == SDL_TEXTUREACCESS_STREAMING &&
            SDL_LockTexture(texture, nullptr, &pixels, &pitch) == 0) {
            const Uint32 texel = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) +
                                                                 int(y0) * pitch)[int(x0)];
            SDL_UnlockTexture(texture);
            const Uint32 r = div255(((texel >> 16) & 255) * tint.r), g = div255(((texel >> 8) & 255) * tint.g),
                         b = div255((texel & 255) * tint.b);
            const Uint32 a = blended ? div255((texel >> 24) * alpha) : alpha;
            const float xs[4] = {q.tx, q.a * w + q.tx, q.a * w + q.c * h + q.tx, q.c * h + q.tx};
            const float ys[4] = {q.ty, q.b * w + q.ty, q.b * w + q.d * h + q.ty, q.d * h + q.ty};
            if (fillConvexQuad(xs, ys, (r << 16) | (g << 8) | b, uint8_t(a))) return;
        }
    }
    settle();
    SDL_SetTextureColorMod(texture, tint.r, tint.g, tint.b);
    SDL_SetTextureAlphaMod(texture, alpha);
    SDL_SetTextureBlendMode(texture, (blended || alpha < 255) ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);

    const float sx = std::hypot(q.a, q.b), sy = std::hypot(q.c, q.d);
    if (sx * w < 1e-3f || sy * h < 1e-3f) return;
    const float det = q.a * q.d - q.b * q.c;
    const float shear = std::fabs(q.a * q.c + q.b * q.d) / (sx * sy);
    const SDL_Rect src{int(x0), int(y0), int(std::lround(w)), int(std::lround(h))};

    if (shear > 1e-4f) {
        const float u0 = x0 / float(texWidth), u1 = x1 / float(texWidth);
        const float v0 = y0 / float(texHeight), v1 = y1 / float(texHeight);
        const SDL_Color c = sdlColor(Color3B::WHITE, 255);  // the texture's mods tint it
        const SDL_Vertex quad[4] = {{toPixels(q, 0, 0), c, {u0, v0}},
                                    {toPixels(q, w, 0), c, {u1, v0}},
                                    {toPixels(q, w, h), c, {u1, v1}},
                                    {toPixels(q, 0, h), c, {u0, v1}}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(sdl(m_renderer), texture, quad, 4, indices, 6);
        return;
    }

    float angle = std::atan2(q.b, q.a) * float(180.0 / M_PI);  // clockwise on screen (y down)
    const bool mirrored = det < 0;
    const Vec2 centre = q.apply(Vec2(w / 2, h / 2));
    const float dw = sx * w, dh = sy * h;
    if (std::fabs(angle) < 1e-3f && !mirrored) {
        // The common case: straight. Edges go to whole pixels so that tiles meet.
        const float left = std::round(centre.x - dw / 2), top = std::round(centre.y - dh / 2);
        const SDL_FRect dst{left, top, std::round(centre.x + dw / 2) - left,
                            std::round(centre.y + dh / 2) - top};
        SDL_RenderCopyF(sdl(m_renderer), texture, &src, &dst);
        return;
    }
    if (std::fabs(angle) < 1e-3f) angle = 0;
    const SDL_FRect dst{centre.x - dw / 2, centre.y - dh / 2, dw, dh};
    SDL_RenderCopyExF(sdl(m_renderer), texture, &src, &dst, double(angle), nullptr,
                      mirrored ? SDL_FLIP_VERTICAL : SDL_FLIP_NONE);
}

// Software frames: an upright (possibly scaled or mirrored) texture blended straight into the
// frame's pixels, nearest texel. False when the texture cannot be read this way.
bool Renderer::blendStraight(void* device, int x0, int y0, int w, int h, const AffineTransform& q,
                             const Color3B& tint, uint8_t alpha, bool copy) {
    SDL_Texture* texture = static_cast<SDL_Texture*>(device);
    Uint32 format = 0;
    int access = 0, texW = 0, texH = 0;
    if (SDL_QueryTexture(texture, &format, &access, &texW, &texH) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING || w <= 0 || h <= 0 ||
        x0 < 0 || y0 < 0 || x0 + w > texW || y0 + h > texH)
        return false;
    SDL_Surface* frame = static_cast<SDL_Surface*>(m_frame);
    // Pixel edges as the SDL path rounds them.
    const float ax = q.tx, bx = q.a * float(w) + q.tx, ay = q.ty, by = q.d * float(h) + q.ty;
    const int left = int(std::lround(std::fmin(ax, bx))), right = int(std::lround(std::fmax(ax, bx)));
    const int top = int(std::lround(std::fmin(ay, by))), bottom = int(std::lround(std::fmax(ay, by)));
    // On the frame, and within it where this drawing may land.
    const int frameLeft = std::max(left, 0), frameRight = std::min(right, m_width);
    const int frameTop = std::max(top, 0), frameBottom = std::min(bottom, m_height);
    const int clipLeft = std::max(frameLeft, m_clip[0]), clipRight = std::min(frameRight, m_clip[2]);
    const int clipTop = std::max(frameTop, m_clip[1]), clipBottom = std::min(frameBottom, m_clip[3]);
    if (clipLeft >= clipRight || clipTop >= clipBottom) return true;  // nothing to draw here

    // Texel of each pixel centre, through the inverse of the (diagonal) transform.
    const float spanX = float(right - left), spanY = float(bottom - top);
    auto texel = [](float fraction, int size, bool mirrored) {
        int i = int(std::floor(fraction * float(size)));
        i = std::clamp(i, 0, size - 1);
        return mirrored ? size - 1 - i : i;
    };
    auto columnOf = [&](int x) { return x0 + texel((float(x - left) + 0.5f) / spanX, w, q.a < 0); };
    auto rowOf = [&](int y) { return y0 + texel((float(y - top) + 0.5f) / spanY, h, q.d < 0); };

    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    if (copy && clipLeft <= m_clip[0] && clipTop <= m_clip[1] && clipRight >= m_clip[2] && clipBottom >= m_clip[3])
        m_clearPending = false;  // every pixel is written below
    settle();
    SDL_RenderFlush(sdl(m_renderer));  // what was queued goes below
    const Uint32 mr = tint.r, mg = tint.g, mb = tint.b, ma = alpha;
    const int n = clipRight - clipLeft;

    // A large scaled copy is gathered once, for all of it on the frame, and then copied row by
    // row while it stays the same (frames drawn whole each time, as off-screen ones: kept
    // frames redraw only small parts and keep no copy).
    const int frameColumns = frameRight - frameLeft, frameRows = frameBottom - frameTop;
    const bool scaled = q.a <= 0 || columnOf(frameRight - 1) - columnOf(frameLeft) != frameColumns - 1;
    if (!m_keepFrames && copy && scaled && size_t(frameColumns) * size_t(frameRows) * 4 >= size_t(m_width) * size_t(m_height)) {
        ScaledCopy& cached = m_scaledCopy;
        const int geometry[8] = {x0, y0, w, h, left, right, top, bottom};
        const int clip[4] = {frameLeft, frameRight, frameTop, frameBottom};
        const bool hit = cached.valid && cached.device == device &&
                         std::equal(geometry, geometry + 8, cached.geometry) && std::equal(clip, clip + 4, cached.clip);
        if (!hit) {
            cached.valid = false;
            m_columns.resize(size_t(frameColumns));
            for (int x = frameLeft; x < frameRight; ++x) m_columns[size_t(x - frameLeft)] = columnOf(x);
            cached.pixels.resize(size_t(frameColumns) * size_t(frameRows));
            for (int y = frameTop; y < frameBottom; ++y) {
                const Uint32* src =
                    reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + rowOf(y) * pitch);
                copyRowSampled(cached.pixels.data() + size_t(y - frameTop) * size_t(frameColumns), src,
                               m_columns.data(), frameColumns);
            }
            cached.device = device;
            std::copy(geometry, geometry + 8, cached.geometry);
            std::copy(clip, clip + 4, cached.clip);
            cached.valid = true;
        }
        SDL_UnlockTexture(texture);
        for (int y = clipTop; y < clipBottom; ++y) {
            Uint32* dst =
                reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame->pixels) + y * frame->pitch) + clipLeft;
            SDL_memcpy(dst,
                       cached.pixels.data() + size_t(y - frameTop) * size_t(frameColumns) + size_t(clipLeft - frameLeft),
                       size_t(n) * 4);
        }
        return true;
    }

    m_columns.resize(size_t(n));
    m_row.resize(size_t(n));
    for (int x = clipLeft; x < clipRight; ++x) m_columns[size_t(x - clipLeft)] = columnOf(x);
    const bool contiguous = q.a > 0 && m_columns[size_t(n - 1)] - m_columns[0] == n - 1;
    for (int y = clipTop; y < clipBottom; ++y) {
        const Uint32* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + rowOf(y) * pitch);
        Uint32* dst =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame->pixels) + y * frame->pitch) + clipLeft;
        if (copy && contiguous)
            SDL_memcpy(dst, src + m_columns[0], size_t(n) * 4);
        else if (copy)
            copyRowSampled(dst, src, m_columns.data(), n);
        else if (contiguous)
            blendRow(dst, src + m_columns[0], n, mr, mg, mb, ma);
        else
            blendRowSampled(dst, src, m_columns.data(), n, mr, mg, mb, ma, m_row.data());
    }
    SDL_UnlockTexture(texture);
    return true;
}

// Software frames: the pixels whose centres lie inside a convex quad (corners in order, pixel
// coordinates) take one colour at the given opacity. False when there is no frame to write.
bool Renderer::fillConvexQuad(const float xs[4], const float ys[4], uint32_t rgb, uint8_t alpha) {
    SDL_Surface* frame = static_cast<SDL_Surface*>(m_frame);
    if (!frame) return false;
    if (alpha == 0) return true;
    float top = ys[0], bottom = ys[0];
    for (int i = 1; i < 4; ++i) {
        if (!std::isfinite(xs[i]) || !std::isfinite(ys[i])) return true;
        top = std::fmin(top, ys[i]);
        bottom = std::fmax(bottom, ys[i]);
    }
    if (!std::isfinite(xs[0]) || !std::isfinite(ys[0])) return true;
    const int rowFirst = std::max(int(std::ceil(top - 0.5f)), m_clip[1]);
    const int rowEnd = std::min(int(std::ceil(bottom - 0.5f)), m_clip[3]);
    if (rowFirst >= rowEnd) return true;
    settle();
    SDL_RenderFlush(sdl(m_renderer));  // what was queued goes below
    const Uint32 r = (rgb >> 16) & 255, g = (rgb >> 8) & 255, b = rgb & 255;
    for (int y = rowFirst; y < rowEnd; ++y) {
        int first = 0, end = 0;
        if (!quadRowSpan(xs, ys, y, m_width, first, end)) continue;
        first = std::max(first, m_clip[0]);
        end = std::min(end, m_clip[2]);
        if (first >= end) continue;
        Uint32* dst = reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame->pixels) + y * frame->pitch) + first;
        blendSolidRow(dst, end - first, r, g, b, alpha);
    }
    return true;
}

void Renderer::fillRect(const Size& size, const AffineTransform& transform, const Color4B& color) {
    if (!m_renderer || color.a == 0 || size.width <= 0 || size.height <= 0 || m_readingAhead) return;
    if (m_recording) {
        Command c;
        c.kind = Command::Kind::Fill;
        c.size = size;
        c.transform = transform;
        c.color = color;
        record(c);
        return;
    }
    executeFill(size, transform, color);
}

void Renderer::executeFill(const Size& size, const AffineTransform& transform, const Color4B& color) {
    const AffineTransform t = canvasToPixels().concat(transform);
    if (m_frame && !(std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f)) {
        const float xs[4] = {t.tx, t.a * size.width + t.tx, t.a * size.width + t.c * size.height + t.tx,
                             t.c * size.height + t.tx};
        const float ys[4] = {t.ty, t.b * size.width + t.ty, t.b * size.width + t.d * size.height + t.ty,
                             t.d * size.height + t.ty};
        if (fillConvexQuad(xs, ys, (Uint32(color.r) << 16) | (Uint32(color.g) << 8) | color.b, color.a)) return;
    }
    if (std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f) {
        const SDL_FPoint p0 = toPixels(t, 0, 0), p1 = toPixels(t, size.width, size.height);
        const float left = std::round(std::fmin(p0.x, p1.x)), right = std::round(std::fmax(p0.x, p1.x));
        const float top = std::round(std::fmin(p0.y, p1.y)), bottom = std::round(std::fmax(p0.y, p1.y));
        if (m_clearPending && color.a == 255 && left <= float(m_clip[0]) && top <= float(m_clip[1]) &&
            right >= float(m_clip[2]) && bottom >= float(m_clip[3])) {
            m_clear = color;  // the same pixels as the clear and this fill
            return;
        }
        settle();
        SDL_SetRenderDrawBlendMode(sdl(m_renderer), color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(sdl(m_renderer), color.r, color.g, color.b, color.a);
        const SDL_FRect r{left, top, right - left, bottom - top};
        SDL_RenderFillRectF(sdl(m_renderer), &r);
    } else {
        settle();
        SDL_SetRenderDrawBlendMode(sdl(m_renderer), color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
        const SDL_Color c{color.r, color.g, color.b, color.a};
        const SDL_Vertex quad[4] = {{toPixels(t, 0, 0), c, {0, 0}},
                                    {toPixels(t, size.width, 0), c, {0, 0}},
                                    {toPixels(t, size.width, size.height), c, {0, 0}},
                                    {toPixels(t, 0, size.height), c, {0, 0}}};
        const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(sdl(m_renderer), nullptr, quad, 4, indices, 6);
    }
    SDL_SetRenderDrawBlendMode(sdl(m_renderer), SDL_BLENDMODE_BLEND);
}

void Renderer::drawTriangles(Texture2D* texture, const std::vector<StreakVertex>& vertices) {
    if ((!m_renderer && !m_readingAhead) || vertices.size() < 3) return;
    if (m_readingAhead) {
        if (texture && texture->needsDecoding(*this)) m_toReadAhead.push_back(texture);
        return;
    }
    void* device = texture ? texture->deviceTexture(*this) : nullptr;
    if (texture && !device) return;
    const size_t count = vertices.size() / 3 * 3;
    if (m_recording) {
        Command c;
        c.kind = Command::Kind::Triangles;
        c.device = device;
        c.firstVertex = m_vertices.size();
        c.vertexCount = count;
        m_vertices.insert(m_vertices.end(), vertices.begin(), vertices.begin() + long(count));
        record(c);
        return;
    }
    executeTriangles(device, vertices.data(), count);
}

void Renderer::executeTriangles(void* texture, const StreakVertex* vertices, size_t count) {
    SDL_Texture* device = static_cast<SDL_Texture*>(texture);
    settle();
    if (device) {
        SDL_SetTextureColorMod(device, 255, 255, 255);
        SDL_SetTextureAlphaMod(device, 255);
        SDL_SetTextureBlendMode(device, SDL_BLENDMODE_BLEND);
    }
    SDL_SetRenderDrawBlendMode(sdl(m_renderer), SDL_BLENDMODE_BLEND);
    const AffineTransform t = canvasToPixels();
    std::vector<SDL_Vertex> out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        const StreakVertex& v = vertices[i];
        out.push_back(SDL_Vertex{toPixels(t, v.position.x, v.position.y),
                                 SDL_Color{v.color.r, v.color.g, v.color.b, v.color.a},
                                 {v.u, v.v}});
    }
    SDL_RenderGeometry(sdl(m_renderer), device, out.data(), int(out.size()), nullptr, 0);
}

void* Renderer::createDeviceTexture(void* sdlSurface) {
    if (!m_renderer || !sdlSurface) return nullptr;
    SDL_Surface* surface = static_cast<SDL_Surface*>(sdlSurface);
    if (!m_software) {
        SDL_Texture* texture = SDL_CreateTextureFromSurface(sdl(m_renderer), surface);
        if (!texture) {
            std::fprintf(stderr, "stage: cannot make a texture: %s\n", SDL_GetError());
            return nullptr;
        }
        // An accelerated window may show pictures scaled to its size: smooth them. Software
        // frames (off-screen and windows) keep nearest sampling: exact pixels, and SDL's fast path.
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        m_serials[texture] = ++m_nextSerial;
        return texture;
    }
    // Software: the picture's pixels are converted straight into the texture's.
    void* pixels = nullptr;
    int pitch = 0;
    void* texture = createLockedTexture(surface->w, surface->h, pixels, pitch);
    if (!texture) return nullptr;
    bool filled = false;
    if (surface->format->format == SDL_PIXELFORMAT_RGB888 && !SDL_HasColorKey(surface) && !SDL_MUSTLOCK(surface)) {
        // Opaque pictures, the commonest: the unused byte becomes full alpha, as SDL's own
        // conversion makes it, several times faster than that (a whole background at start).
        for (int y = 0; y < surface->h; ++y) {
            const auto* from =
                reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) + y * surface->pitch);
            auto* to = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
            for (int x = 0; x < surface->w; ++x) to[x] = from[x] | 0xFF000000u;
        }
        filled = true;
    } else if (!surface->format->palette && !SDL_HasColorKey(surface) && !SDL_MUSTLOCK(surface)) {
        filled = SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                   SDL_PIXELFORMAT_ARGB8888, pixels, pitch) == 0;
    } else if (SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0)) {
        // Palettes and colour keys: SDL's surface conversion knows them.
        for (int y = 0; y < argb->h; ++y)
            SDL_memcpy(static_cast<Uint8*>(pixels) + y * pitch,
                       static_cast<const Uint8*>(argb->pixels) + y * argb->pitch, size_t(argb->w) * 4);
        SDL_FreeSurface(argb);
        filled = true;
    }
    if (!filled) std::fprintf(stderr, "stage: cannot make a texture: %s\n", SDL_GetError());
    return unlockTexture(texture, filled);
}

void* Renderer::createLockedTexture(int width, int height, void*& pixels, int& pitch) {
    pixels = nullptr;
    pitch = 0;
    if (!m_renderer || !m_software || width <= 0 || height <= 0) return nullptr;
    // ARGB8888 and streaming, so that blendStraight can read its pixels (the software
    // renderer hands them out without a copy, and locking gives the same memory).
    SDL_Texture* texture = SDL_CreateTexture(sdl(m_renderer), SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                             width, height);
    if (texture && SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) {
        SDL_DestroyTexture(texture);
        texture = nullptr;
    }
    if (!texture) {
        std::fprintf(stderr, "stage: cannot make a texture: %s\n", SDL_GetError());
        pixels = nullptr;
        pitch = 0;
    }
    return texture;
}

void* Renderer::unlockTexture(void* device, bool filled) {
    if (!device) return nullptr;
    SDL_Texture* texture = static_cast<SDL_Texture*>(device);
    SDL_UnlockTexture(texture);
    if (!filled) {
        SDL_DestroyTexture(texture);
        return nullptr;
    }
    SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    m_serials[texture] = ++m_nextSerial;
    return texture;
}

void Renderer::destroyDeviceTexture(void* device) {
    if (!device) return;
    if (m_scaledCopy.device == device) m_scaledCopy = ScaledCopy();  // its pixels go with it
    m_serials.erase(device);
    SDL_DestroyTexture(static_cast<SDL_Texture*>(device));
}

namespace {

// A PNG written onto a file descriptor as the encoder makes it (FileUtils keeps it in a
// temporary file until it is whole), not gathered in memory first.
struct PngSink {
    int fd;
    Sint64 written;
    int failure;                                   // errno of the first failed write
};
Sint64 sinkSize(SDL_RWops* rw) { return static_cast<PngSink*>(rw->hidden.unknown.data1)->written; }
Sint64 sinkSeek(SDL_RWops* rw, Sint64 offset, int whence) {
    return (whence == RW_SEEK_CUR || whence == RW_SEEK_END) && offset == 0 ? sinkSize(rw) : -1;
}
size_t sinkRead(SDL_RWops*, void*, size_t, size_t) { return 0; }
size_t sinkWrite(SDL_RWops* rw, const void* data, size_t size, size_t count) {
    PngSink* sink = static_cast<PngSink*>(rw->hidden.unknown.data1);
    if (sink->failure) return 0;
    if (!FileUtils::writeAll(sink->fd, data, size * count)) {
        sink->failure = errno ? errno : EIO;
        return 0;
    }
    sink->written += Sint64(size * count);
    return count;
}
int sinkClose(SDL_RWops* rw) {
    SDL_FreeRW(rw);
    return 0;
}

bool writePng(SDL_Surface* surface, int fd, std::string& why) {
    PngSink sink{fd, 0, 0};
    SDL_RWops* rw = SDL_AllocRW();
    if (!rw) {
        why = SDL_GetError();
        return false;
    }
    rw->type = SDL_RWOPS_UNKNOWN;
    rw->size = sinkSize;
    rw->seek = sinkSeek;
    rw->read = sinkRead;
    rw->write = sinkWrite;
    rw->close = sinkClose;
    rw->hidden.unknown.data1 = &sink;
    if (IMG_SavePNG_RW(surface, rw, 1) == 0 && !sink.failure) return true;
    if (sink.failure) {
        errno = sink.failure;                      // the reason is the file's
    } else {
        why = SDL_GetError();
    }
    return false;
}

}  // namespace

bool Renderer::saveFrame(const std::string& pngPath) {
    std::string error;
    if (saveFrame(pngPath, error)) return true;
    std::fprintf(stderr, "stage: cannot save the frame as %s: %s\n", pngPath.c_str(), error.c_str());
    return false;
}

bool Renderer::saveFrame(const std::string& pngPath, std::string& error) {
    if (!m_renderer) {
        error = "nothing to read it from";
        return false;
    }
    if (m_recording) resolve();
    settle();
    flush();
    // The PNG writer takes RGBA bytes as they are and would convert anything else into a
    // copy of the frame: an off-screen frame is turned into that order in place and back.
    if (m_surface) {
        SDL_Surface* frame = static_cast<SDL_Surface*>(m_surface);
        SDL_Surface* rgba = SDL_CreateRGBSurfaceWithFormatFrom(frame->pixels, frame->w, frame->h, 32, frame->pitch,
                                                               SDL_PIXELFORMAT_ABGR8888);
        if (!rgba) {
            error = SDL_GetError();
            return false;
        }
        swapRedAndBlue(frame);
        const bool saved = FileUtils::writeWholeFileWith(
            pngPath, [rgba](int fd, std::string& why) { return writePng(rgba, fd, why); }, error);
        swapRedAndBlue(frame);
        SDL_FreeSurface(rgba);
        return saved;
    }
    SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, m_width, m_height, 32, SDL_PIXELFORMAT_ABGR8888);
    if (!shot || SDL_RenderReadPixels(sdl(m_renderer), nullptr, SDL_PIXELFORMAT_ABGR8888, shot->pixels, shot->pitch) != 0) {
        error = SDL_GetError();
        if (shot) SDL_FreeSurface(shot);
        return false;
    }
    const bool saved = FileUtils::writeWholeFileWith(
        pngPath, [shot](int fd, std::string& why) { return writePng(shot, fd, why); }, error);
    SDL_FreeSurface(shot);
    return saved;
}

Color4B Renderer::readPixel(int x, int y) {
    if (!m_renderer || x < 0 || y < 0 || x >= m_width || y >= m_height) return Color4B();
    if (m_recording) resolve();
    settle();
    flush();
    Uint32 pixel = 0;
    if (m_surface) {
        SDL_Surface* s = static_cast<SDL_Surface*>(m_surface);
        pixel = *reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch + x * 4);
    } else {
        const SDL_Rect r{x, y, 1, 1};
        if (SDL_RenderReadPixels(sdl(m_renderer), &r, SDL_PIXELFORMAT_ARGB8888, &pixel, 4) != 0)
            return Color4B();
    }
    return Color4B(uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel), uint8_t(pixel >> 24));
}

}  // namespace stage
