#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "toolkit/render/DrawList.h"
#include "toolkit/render/Renderer.h"

// Draws a DrawList on the software renderer over a known background and
// reads pixels back. Each pixel shows the value at its centre, so an edge
// through a pixel centre leaves that pixel half covered.
struct Canvas {
    explicit Canvas(int w = 64, int h = 64, tk::Color background = tk::Color::black())
        : renderer(tk::render::Renderer::makeSoftware(w, h)), background(background) {}

    void render(const tk::render::DrawList& list) {
        renderer->clear(background);
        renderer->draw(list);
        pixels = renderer->readPixels();
    }
    std::array<int, 4> at(int x, int y) const {
        const uint8_t* p = pixels->rgba.data() + (size_t(y) * pixels->width + x) * 4;
        return {p[0], p[1], p[2], p[3]};
    }
    int red(int x, int y) const { return at(x, y)[0]; }
    int green(int x, int y) const { return at(x, y)[1]; }
    int blue(int x, int y) const { return at(x, y)[2]; }

    std::unique_ptr<tk::render::Renderer> renderer;
    tk::Color background;
    std::shared_ptr<tk::render::Bitmap> pixels;
};
