/* The floor the window's figures are measured against: a bare SDL program opening the same window
 * with the accelerated renderer and vsync, drawing one full-screen texture a frame and presenting
 * it, nothing else. bench/window_harness.py runs it beside the game.
 *
 *   bare_sdl WIDTH HEIGHT FRAMES [FRAMES.csv]
 *
 * Writes "frame,frame_ms" a line a frame (the time from one frame's start to the next) and prints
 * "first frame on screen" once the first frame is presented, as the game's log does. */
#include <SDL2/SDL.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
    if (argc < 4) {
        fprintf(stderr, "usage: bare_sdl WIDTH HEIGHT FRAMES [FRAMES.csv]\n");
        return 2;
    }
    const int w = atoi(argv[1]), h = atoi(argv[2]), frames = atoi(argv[3]);
    FILE* csv = argc > 4 ? fopen(argv[4], "w") : NULL;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return 1;
    SDL_Window* window = SDL_CreateWindow("bare", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, 0);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC) : NULL;
    if (!renderer) return 1;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, w, h);
    Uint32* pixels = malloc((size_t)w * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[(size_t)y * w + x] = 0xFF000000u | (Uint32)(x * 255 / w) << 8 | (Uint32)(y * 255 / h);
    SDL_UpdateTexture(texture, NULL, pixels, w * 4);
    free(pixels);
    if (csv) fputs("frame,frame_ms\n", csv);
    const double frequency = (double)SDL_GetPerformanceFrequency();
    Uint64 last = SDL_GetPerformanceCounter();
    for (int i = 1; i <= frames; ++i) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            if (e.type == SDL_QUIT) i = frames;
        SDL_RenderClear(renderer);
        SDL_RenderCopy(renderer, texture, NULL, NULL);
        SDL_RenderPresent(renderer);
        if (i == 1) {
            fprintf(stderr, "bare: first frame on screen\n");
            fflush(stderr);
        }
        const Uint64 now = SDL_GetPerformanceCounter();
        if (csv) fprintf(csv, "%d,%.3f\n", i, (double)(now - last) * 1000.0 / frequency);
        last = now;
    }
    if (csv) fclose(csv);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
