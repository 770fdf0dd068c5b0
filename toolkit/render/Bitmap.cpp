/*
 * Makes transparent bitmaps and numbers them from one atomic counter, so threads cannot draw the
 * same id.
 */
#include "toolkit/render/Bitmap.h"

#include <algorithm>
#include <atomic>

namespace tk::render {

std::shared_ptr<Bitmap> Bitmap::make(int width, int height) {
    auto bitmap = std::make_shared<Bitmap>();
    // Negative sizes become 0, giving an empty buffer.
    bitmap->width = std::max(width, 0);
    bitmap->height = std::max(height, 0);
    bitmap->rgba.assign(size_t(bitmap->width) * size_t(bitmap->height) * 4, 0);
    return bitmap;
}

uint64_t Bitmap::nextId() {
    static std::atomic<uint64_t> next{1};
    return next++;
}

}  // namespace tk::render
