// The yardstick for a still screen's cost: the least a window can do, an SDL
// window cleared and presented every frame with vsync. Runs until killed or
// for the seconds given. With --draw it also draws one blended, textured
// triangle a frame: the least a window that draws anything pays (a software
// GL driver compiles a shader for it). With --surface it makes no renderer
// at all: it fills the window's own surface and shows it, sleeping to the
// next frame, as a window drawn on the CPU does.
#include <SDL.h>

#include <cstdlib>
#include <cstring>

namespace {

int fillSurface(SDL_Window* window, double seconds) {
    const Uint64 end = SDL_GetTicks64() + Uint64(seconds * 1000);
    bool quit = false;
    while (!quit && SDL_GetTicks64() < end) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            quit = quit || e.type == SDL_QUIT;
        SDL_Surface* s = SDL_GetWindowSurface(window);
        if (!s)
            return 1;
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 32, 160, 140));
        SDL_UpdateWindowSurface(window);
        SDL_Delay(16);
    }
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    double seconds = 1e9;
    bool draw = false, surface = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--draw") == 0)
            draw = true;
        else if (std::strcmp(argv[i], "--surface") == 0)
            surface = true;
        else
            seconds = std::atof(argv[i]);
    }
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        return 1;
    SDL_Window* window =
        SDL_CreateWindow("minimal", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 390, 844, 0);
    if (surface) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        return window ? fillSurface(window, seconds) : 1;
    }
    SDL_Renderer* renderer =
        window
            ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC)
            : nullptr;
    if (!renderer)
        return 1;
    SDL_Texture* texture = nullptr;
    if (draw) {
        const Uint32 white = 0xffffffff;
        texture =
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, 1, 1);
        if (!texture || SDL_UpdateTexture(texture, nullptr, &white, 4) != 0)
            return 1;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
    }
    const SDL_Vertex triangle[] = {{{100, 300}, {255, 200, 0, 200}, {0, 0}},
                                   {{290, 300}, {255, 200, 0, 200}, {1, 0}},
                                   {{195, 500}, {255, 200, 0, 200}, {0, 1}}};
    Uint64 end = SDL_GetTicks64() + Uint64(seconds * 1000);
    bool quit = false;
    while (!quit && SDL_GetTicks64() < end) {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            quit = quit || e.type == SDL_QUIT;
        SDL_SetRenderDrawColor(renderer, 32, 160, 140, 255);
        SDL_RenderClear(renderer);
        if (texture)
            SDL_RenderGeometry(renderer, texture, triangle, 3, nullptr, 0);
        SDL_RenderPresent(renderer);
    }
    if (texture)
        SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    SDL_Quit();
    return 0;
}
