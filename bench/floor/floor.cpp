// The memory floor under the game: a window of the given size drawn through SDL's software path
// and an open sound device, presented sixty times a second for the given seconds, and nothing
// else. Built twice: bench_floor_sdl links SDL2 alone; bench_floor_libs links every library the
// game links and opens them as the game does (pictures, fonts, sound mixer, SQLite), without
// loading any picture, font, sound or store. Measured from outside by bench/floor_memory.sh.
//
//   bench_floor_sdl|bench_floor_libs WxH SECONDS
#include <SDL.h>
#include <cstdio>
#include <cstdlib>
#ifdef QUORRIN_FLOOR_LIBS
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>
#include <sqlite3.h>
#endif

int main(int argc, char** argv) {
    int w = 0, h = 0;
    if (argc != 3 || std::sscanf(argv[1], "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0 || std::atoi(argv[2]) <= 0) {
        std::fprintf(stderr, "usage: %s WxH SECONDS\n", argv[0]);
        return 2;
    }
    const Uint32 seconds = Uint32(std::atoi(argv[2]));
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
    SDL_Window* window = SDL_CreateWindow("floor", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE) : nullptr;
    if (!renderer) {
        std::fprintf(stderr, "floor: %s\n", SDL_GetError());
        return 1;
    }
#ifdef QUORRIN_FLOOR_LIBS
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    TTF_Init();
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) std::fprintf(stderr, "floor: %s\n", Mix_GetError());
    sqlite3* db = nullptr;
    sqlite3_open(":memory:", &db);
#else
    SDL_AudioSpec want{}, have{};
    want.freq = 44100;
    want.format = AUDIO_S16SYS;
    want.channels = 2;
    want.samples = 1024;
    const SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (device) SDL_PauseAudioDevice(device, 0);
#endif
    const Uint32 end = SDL_GetTicks() + seconds * 1000;
    for (Uint8 shade = 0; SDL_GetTicks() < end; ++shade) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
        }
        SDL_SetRenderDrawColor(renderer, shade, 64, 96, 255);
        SDL_RenderClear(renderer);
        SDL_RenderPresent(renderer);
        SDL_Delay(16);
    }
#ifdef QUORRIN_FLOOR_LIBS
    sqlite3_close(db);
    Mix_CloseAudio();
    Mix_Quit();
    TTF_Quit();
    IMG_Quit();
#else
    if (device) SDL_CloseAudioDevice(device);
#endif
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
