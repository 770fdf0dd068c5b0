// Leaks through SDL or SDL_image one thing the app could forget to free: a
// surface, a buffer from SDL's allocator, or a decoded drawing. The asan
// suite runs it with the leak suppressions and expects each leak to be
// reported, so a suppression broad enough to hide such leaks fails it.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    const char* what = argc > 1 ? argv[1] : "";
    void* leaked = nullptr;
    if (std::strcmp(what, "surface") == 0) {
        leaked = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_RGBA32);
    } else if (std::strcmp(what, "buffer") == 0) {
        leaked = SDL_malloc(1000);
    } else if (std::strcmp(what, "drawing") == 0) {
        static const char drawing[] =
            "<svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
            "<rect width='8' height='8' fill='red'/></svg>";
        SDL_RWops* rw = SDL_RWFromConstMem(drawing, sizeof drawing - 1);
        leaked = IMG_LoadSVG_RW(rw);
        SDL_RWclose(rw);
    }
    std::printf("%s: %s\n", what, leaked ? "made and dropped" : "not made");
    return leaked ? 0 : 1;
}
