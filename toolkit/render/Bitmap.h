#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace tk::render {

// Straight (not premultiplied) RGBA pixels in memory, top row first. Images
// and rendered text become bitmaps; each back end uploads a bitmap to a
// texture of its own once and keeps it while the bitmap lives.
struct Bitmap {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;  // width * height * 4
    // Unique for the life of the process, so back ends can cache by it.
    uint64_t id = nextId();

    static std::shared_ptr<Bitmap> make(int width, int height);
    static uint64_t nextId();
};

using BitmapRef = std::shared_ptr<const Bitmap>;

}  // namespace tk::render
