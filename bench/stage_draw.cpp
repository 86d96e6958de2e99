// One frame of a busy screen, drawn off-screen at 720 × 1280: a full-screen background and
// 300 translucent sprites, each moving and fading back and forth. Reports the median frame
// time (actions advanced and the frame drawn) as median_ms; the goal is 8 ms or less.
// STAGE_DRAW_SHOT=file.png saves the last frame drawn.
#include <SDL.h>
#include <SDL_image.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/stage.h"

using namespace stage;

namespace {

constexpr int kWidth = 720, kHeight = 1280, kSprites = 300;

// Calls `pixel` once for each pixel with its column, row and the picture's size, and writes the
// result as a PNG. Rows are stepped by `pitch`, which counts bytes and may exceed w * 4, so the
// address is worked out in bytes before the cast to 32-bit pixels.
void writePicture(const std::string& path, int w, int h,
                  Uint32 (*pixel)(const SDL_PixelFormat*, int, int, int, int)) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x] =
                pixel(s->format, x, y, w, h);
    IMG_SavePNG(s, path.c_str());
    SDL_FreeSurface(s);
}

// An opaque vertical gradient with a faint grid, and a soft round piece.
Uint32 backgroundPixel(const SDL_PixelFormat* f, int x, int y, int, int h) {
    const bool grid = x % 72 == 0 || y % 72 == 0;
    // Runs from 30 in the top row to 89 in the last of 1280; a grid line adds 30, so the blue
    // stays at 119 or below and fits in a byte.
    const Uint8 base = Uint8(30 + 60 * y / h);
    return SDL_MapRGBA(f, Uint8(base / 2 + (grid ? 30 : 0)), Uint8(base / 2 + 10),
                       Uint8(base + (grid ? 30 : 0)), 255);
}

Uint32 piecePixel(const SDL_PixelFormat* f, int x, int y, int w, int h) {
    // Measured from pixel centres, so the disc is symmetric: at w = 64 the first column gives
    // -0.984 and the last +0.984.
    const float dx = (x + 0.5f - w / 2.0f) / (w / 2.0f), dy = (y + 0.5f - h / 2.0f) / (h / 2.0f);
    const float r = std::sqrt(dx * dx + dy * dy);
    if (r >= 1) return SDL_MapRGBA(f, 0, 0, 0, 0);
    // Opaque out to r = 5/6, then fading to nothing at the rim; r = 0.9 gives about 153.
    const Uint8 a = Uint8(255 * std::min(1.0f, (1 - r) * 6));
    return SDL_MapRGBA(f, Uint8(255 - 80 * r), Uint8(200 - 120 * r), 60, a);
}

void BM_DrawBusyScreen(benchmark::State& state) {
    // A writable array, since mkdtemp puts the folder's real name in place of the X's.
    char pattern[] = "/tmp/quorrin-draw-XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::string dir = pattern;
    writePicture(dir + "/background.png", kWidth, kHeight, backgroundPixel);
    writePicture(dir + "/piece.png", 64, 64, piecePixel);

    GLView* view = GLView::getInstance();
    view->setFrameSize(kWidth, kHeight);
    view->setDesignResolutionSize(kWidth, kHeight, ResolutionPolicy::NoBorder);
    Director* director = Director::getInstance();
    director->setOpenGLView(view);
    std::unique_ptr<Renderer> renderer = Renderer::createOffscreen(kWidth, kHeight);
    director->setRenderer(renderer.get());

    Scene* scene = Scene::create();
    Sprite* background = Sprite::create(dir + "/background.png");
    background->setPosition(kWidth / 2.0f, kHeight / 2.0f);
    scene->addChild(background);
    // A fixed seed gives the same sequence of numbers on every run, so runs stay comparable.
    srand48(7);
    for (int i = 0; i < kSprites; ++i) {
        Sprite* piece = Sprite::create(dir + "/piece.png");
        piece->setPosition(float(40 + drand48() * (kWidth - 80)), float(40 + drand48() * (kHeight - 80)));
        piece->setColor(Color3B(Uint8(128 + lrand48() % 128), Uint8(128 + lrand48() % 128), 255));
        // Half a second to one and a half each way, drawn per piece so that they don't all turn
        // together.
        const float t = float(0.5 + drand48());
        const Vec2 step(float(drand48() * 160 - 80), float(drand48() * 160 - 80));
        // The second half undoes the first in the same time, so a piece comes back to its start
        // after 2t and doesn't drift away over a long run.
        piece->runAction(RepeatForever::create(
            Sequence::create(Spawn::create(MoveBy::create(t, step), FadeTo::create(t, 60)),
                             Spawn::create(MoveBy::create(t, step * -1), FadeIn::create(t)))));
        scene->addChild(piece);
    }
    director->runWithScene(scene);
    for (int i = 0; i < 10; ++i) director->mainLoop(1.0f / 60);  // textures made, caches warm

    std::vector<double> frames;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        director->mainLoop(1.0f / 60);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        frames.push_back(took.count());
        // Manual time is given in seconds: 4 ms is passed as 0.004.
        state.SetIterationTime(took.count() / 1000);
    }
    if (!frames.empty()) {
        std::sort(frames.begin(), frames.end());
        state.counters["median_ms"] = frames[frames.size() / 2];
        // With 200 frames this is index 180; the index stays below the size for any non-empty
        // list.
        state.counters["p90_ms"] = frames[frames.size() * 9 / 10];
    }
    if (const char* shot = std::getenv("STAGE_DRAW_SHOT")) renderer->saveFrame(shot);

    // The director was handed a bare pointer to the renderer, so it is purged while the renderer
    // still exists.
    director->purge();
    renderer.reset();
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

// The three seconds are counted in the times passed to SetIterationTime, so set-up doesn't count
// towards them.
BENCHMARK(BM_DrawBusyScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3.0);

}  // namespace
