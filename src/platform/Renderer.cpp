// Drawing through SDL_Renderer.
//
// A quad arrives as a transform from its own space (lower-left at (0, 0), y up, design points)
// to the canvas. The renderer composes it with the canvas-to-pixel mapping and splits the
// result into what SDL_RenderCopyExF understands: a centre, a size, a clockwise angle and a
// vertical flip. A transform with shear (a turned child of a node scaled unevenly) cannot be
// said that way; such quads go through SDL_RenderGeometry as two textured triangles.
#include "platform/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/GLView.h"
#include "platform/Texture2D.h"

namespace stage {

namespace {

// Renderers alive now, linked through m_nextLive (no allocation, nothing to tear down at exit).
Renderer* s_firstLive = nullptr;
unsigned s_lastGeneration = 0;

unsigned newGeneration() {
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

STAGE_HOT void blendRowSampled(Uint32* dst, const Uint32* src, const int* columns, int n, Uint32 mr,
                               Uint32 mg, Uint32 mb, Uint32 ma) {
    for (int i = 0; i < n; ++i) dst[i] = blendPixel(src[columns[i]], dst[i], mr, mg, mb, ma);
}

}  // namespace

Renderer::Renderer() {
    m_nextLive = s_firstLive;
    s_firstLive = this;
}

Renderer::~Renderer() {
    for (Renderer** link = &s_firstLive; *link; link = &(*link)->m_nextLive)
        if (*link == this) {
            *link = m_nextLive;
            break;
        }
    // Destroying the SDL renderer frees every device texture made by it.
    if (m_renderer) SDL_DestroyRenderer(sdl(m_renderer));
    if (m_surface) SDL_FreeSurface(static_cast<SDL_Surface*>(m_surface));
}

Renderer* Renderer::liveRendererWithGeneration(unsigned generation) {
    if (generation == 0) return nullptr;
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
    if (m_renderer) SDL_DestroyRenderer(sdl(m_renderer));
    if (m_surface) SDL_FreeSurface(static_cast<SDL_Surface*>(m_surface));
    m_surface = surface;
    m_renderer = renderer;
    m_width = width;
    m_height = height;
    m_generation = newGeneration();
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
    SDL_Renderer* sdlRenderer =
        SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (!sdlRenderer) sdlRenderer = SDL_CreateRenderer(window, -1, 0);
    if (!sdlRenderer) {
        std::fprintf(stderr, "stage: cannot draw into the window: %s\n", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<Renderer> renderer(new Renderer());
    renderer->m_window = window;
    renderer->m_renderer = sdlRenderer;
    renderer->m_generation = newGeneration();
    SDL_GetRendererOutputSize(sdlRenderer, &renderer->m_width, &renderer->m_height);
    SDL_SetRenderDrawBlendMode(sdlRenderer, SDL_BLENDMODE_BLEND);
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

void Renderer::beginFrame(const Color4B& clear) {
    if (!m_renderer) return;
    if (m_window) SDL_GetRendererOutputSize(sdl(m_renderer), &m_width, &m_height);
    SDL_SetRenderDrawColor(sdl(m_renderer), clear.r, clear.g, clear.b, clear.a);
    SDL_RenderClear(sdl(m_renderer));
}

void Renderer::flush() {
    if (m_renderer) SDL_RenderFlush(sdl(m_renderer));
}

void Renderer::endFrame() {
    if (!m_renderer) return;
    if (m_window)
        SDL_RenderPresent(sdl(m_renderer));
    else
        flush();
}

void Renderer::drawTexture(Texture2D* texture, const Rect& rect, const AffineTransform& transform,
                           const Color3B& tint, uint8_t alpha, bool flipX, bool flipY) {
    if (!texture || alpha == 0 || !m_renderer) return;
    void* device = texture->deviceTexture(*this);
    if (!device) return;
    drawQuad(device, texture->getPixelsWide(), texture->getPixelsHigh(), rect, transform, tint, alpha, flipX,
             flipY, texture->hasAlpha());
}

void Renderer::drawDeviceTexture(void* device, int w, int h, const AffineTransform& transform,
                                 const Color3B& tint, uint8_t alpha) {
    if (!device || alpha == 0 || !m_renderer) return;
    drawQuad(device, w, h, Rect(0, 0, float(w), float(h)), transform, tint, alpha, false, false, true);
}

void Renderer::drawQuad(void* device, int texWidth, int texHeight, const Rect& rect,
                        const AffineTransform& transform, const Color3B& tint, uint8_t alpha, bool flipX,
                        bool flipY, bool blended) {
    // Only the part of the rectangle inside the texture is drawn, where it would stand.
    const float x0 = std::fmax(rect.getMinX(), 0.0f), x1 = std::fmin(rect.getMaxX(), float(texWidth));
    const float y0 = std::fmax(rect.getMinY(), 0.0f), y1 = std::fmin(rect.getMaxY(), float(texHeight));
    const float w = x1 - x0, h = y1 - y0;
    if (w <= 0 || h <= 0) return;
    // Lower-left of the clipped part in the quad's space (y up), mirrored by the flips.
    const float offsetX = flipX ? rect.getMaxX() - x1 : x0 - rect.getMinX();
    const float offsetY = flipY ? y0 - rect.getMinY() : rect.getMaxY() - y1;

    const AffineTransform local =
        canvasToPixels().concat(transform).concat(AffineTransform{1, 0, 0, 1, offsetX, offsetY});
    // q: texel coordinates inside the clipped part (y down from its top-left) -> pixels.
    const AffineTransform q = local.concat(AffineTransform{flipX ? -1.0f : 1.0f, 0, 0, flipY ? 1.0f : -1.0f,
                                                           flipX ? w : 0.0f, flipY ? 0.0f : h});

    SDL_Texture* texture = static_cast<SDL_Texture*>(device);
    // SDL's software blits are quick for plain copies and plain blending, slow once the colour
    // or the alpha is modulated (fading sprites): those we blend ourselves when upright.
    if (m_surface && std::fabs(q.b) < 1e-6f && std::fabs(q.c) < 1e-6f &&
        (alpha < 255 || tint != Color3B::WHITE) &&
        blendStraight(device, int(x0), int(y0), int(std::lround(w)), int(std::lround(h)), q, tint, alpha))
        return;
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

// Off-screen only: an upright (possibly scaled or mirrored) texture blended straight into the
// frame's pixels, nearest texel. False when the texture cannot be read this way.
bool Renderer::blendStraight(void* device, int x0, int y0, int w, int h, const AffineTransform& q,
                             const Color3B& tint, uint8_t alpha) {
    SDL_Texture* texture = static_cast<SDL_Texture*>(device);
    Uint32 format = 0;
    int access = 0, texW = 0, texH = 0;
    if (SDL_QueryTexture(texture, &format, &access, &texW, &texH) != 0 ||
        format != SDL_PIXELFORMAT_ARGB8888 || access != SDL_TEXTUREACCESS_STREAMING || w <= 0 || h <= 0 ||
        x0 < 0 || y0 < 0 || x0 + w > texW || y0 + h > texH)
        return false;
    SDL_Surface* frame = static_cast<SDL_Surface*>(m_surface);
    // Pixel edges as the SDL path rounds them.
    const float ax = q.tx, bx = q.a * float(w) + q.tx, ay = q.ty, by = q.d * float(h) + q.ty;
    const int left = int(std::lround(std::fmin(ax, bx))), right = int(std::lround(std::fmax(ax, bx)));
    const int top = int(std::lround(std::fmin(ay, by))), bottom = int(std::lround(std::fmax(ay, by)));
    const int clipLeft = std::max(left, 0), clipRight = std::min(right, m_width);
    const int clipTop = std::max(top, 0), clipBottom = std::min(bottom, m_height);
    if (clipLeft >= clipRight || clipTop >= clipBottom) return true;  // off the frame

    // Texel of each pixel centre, through the inverse of the (diagonal) transform.
    const float spanX = float(right - left), spanY = float(bottom - top);
    auto texel = [](float fraction, int size, bool mirrored) {
        int i = int(std::floor(fraction * float(size)));
        i = std::clamp(i, 0, size - 1);
        return mirrored ? size - 1 - i : i;
    };
    const int n = clipRight - clipLeft;
    m_columns.resize(size_t(n));
    for (int x = clipLeft; x < clipRight; ++x)
        m_columns[size_t(x - clipLeft)] = x0 + texel((float(x - left) + 0.5f) / spanX, w, q.a < 0);
    const bool contiguous = q.a > 0 && m_columns[size_t(n - 1)] - m_columns[0] == n - 1;

    SDL_RenderFlush(sdl(m_renderer));  // what was queued goes below
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
    const Uint32 mr = tint.r, mg = tint.g, mb = tint.b, ma = alpha;
    for (int y = clipTop; y < clipBottom; ++y) {
        const int row = y0 + texel((float(y - top) + 0.5f) / spanY, h, q.d < 0);
        const Uint32* src = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(pixels) + row * pitch);
        Uint32* dst =
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(frame->pixels) + y * frame->pitch) + clipLeft;
        if (contiguous)
            blendRow(dst, src + m_columns[0], n, mr, mg, mb, ma);
        else
            blendRowSampled(dst, src, m_columns.data(), n, mr, mg, mb, ma);
    }
    SDL_UnlockTexture(texture);
    return true;
}

void Renderer::fillRect(const Size& size, const AffineTransform& transform, const Color4B& color) {
    if (!m_renderer || color.a == 0 || size.width <= 0 || size.height <= 0) return;
    const AffineTransform t = canvasToPixels().concat(transform);
    SDL_SetRenderDrawBlendMode(sdl(m_renderer), color.a < 255 ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    if (std::fabs(t.b) < 1e-6f && std::fabs(t.c) < 1e-6f) {
        const SDL_FPoint p0 = toPixels(t, 0, 0), p1 = toPixels(t, size.width, size.height);
        const float left = std::round(std::fmin(p0.x, p1.x)), right = std::round(std::fmax(p0.x, p1.x));
        const float top = std::round(std::fmin(p0.y, p1.y)), bottom = std::round(std::fmax(p0.y, p1.y));
        SDL_SetRenderDrawColor(sdl(m_renderer), color.r, color.g, color.b, color.a);
        const SDL_FRect r{left, top, right - left, bottom - top};
        SDL_RenderFillRectF(sdl(m_renderer), &r);
    } else {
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
    if (!m_renderer || vertices.size() < 3) return;
    SDL_Texture* device = texture ? static_cast<SDL_Texture*>(texture->deviceTexture(*this)) : nullptr;
    if (texture && !device) return;
    if (device) {
        SDL_SetTextureColorMod(device, 255, 255, 255);
        SDL_SetTextureAlphaMod(device, 255);
        SDL_SetTextureBlendMode(device, SDL_BLENDMODE_BLEND);
    }
    SDL_SetRenderDrawBlendMode(sdl(m_renderer), SDL_BLENDMODE_BLEND);
    const AffineTransform t = canvasToPixels();
    std::vector<SDL_Vertex> out;
    const size_t count = vertices.size() / 3 * 3;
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
    SDL_Texture* texture = nullptr;
    if (m_surface) {
        // Off-screen: ARGB8888 and streaming, so that blendStraight can read its pixels (the
        // software renderer hands them out without a copy).
        SDL_Surface* argb = surface->format->format == SDL_PIXELFORMAT_ARGB8888
                                ? surface
                                : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
        if (argb) {
            texture = SDL_CreateTexture(sdl(m_renderer), SDL_PIXELFORMAT_ARGB8888,
                                        SDL_TEXTUREACCESS_STREAMING, argb->w, argb->h);
            if (texture && SDL_UpdateTexture(texture, nullptr, argb->pixels, argb->pitch) != 0) {
                SDL_DestroyTexture(texture);
                texture = nullptr;
            }
            if (texture) SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
            if (argb != surface) SDL_FreeSurface(argb);
        }
    } else {
        texture = SDL_CreateTextureFromSurface(sdl(m_renderer), surface);
    }
    if (!texture) {
        std::fprintf(stderr, "stage: cannot make a texture: %s\n", SDL_GetError());
        return nullptr;
    }
    // A window may show pictures scaled to its size: smooth them. Off-screen frames keep
    // nearest sampling (exact pixels, and the software renderer's fast path).
    if (m_window) SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    return texture;
}

void Renderer::destroyDeviceTexture(void* device) {
    if (device) SDL_DestroyTexture(static_cast<SDL_Texture*>(device));
}

bool Renderer::saveFrame(const std::string& pngPath) {
    if (!m_renderer) {
        std::fprintf(stderr, "stage: cannot save the frame as %s: nothing to read it from\n",
                     pngPath.c_str());
        return false;
    }
    flush();
    int result;
    if (m_surface) {
        result = IMG_SavePNG(static_cast<SDL_Surface*>(m_surface), pngPath.c_str());
    } else {
        SDL_Surface* shot =
            SDL_CreateRGBSurfaceWithFormat(0, m_width, m_height, 32, SDL_PIXELFORMAT_ARGB8888);
        if (!shot) {
            result = -1;
        } else {
            result = SDL_RenderReadPixels(sdl(m_renderer), nullptr, SDL_PIXELFORMAT_ARGB8888, shot->pixels,
                                          shot->pitch);
            if (result == 0) result = IMG_SavePNG(shot, pngPath.c_str());
            SDL_FreeSurface(shot);
        }
    }
    if (result != 0) {
        std::fprintf(stderr, "stage: cannot save the frame as %s: %s\n", pngPath.c_str(), SDL_GetError());
        return false;
    }
    return true;
}

Color4B Renderer::readPixel(int x, int y) {
    if (!m_renderer || x < 0 || y < 0 || x >= m_width || y >= m_height) return Color4B();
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
