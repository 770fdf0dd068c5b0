/*
 * Builds a PNG in memory: rows are filtered into one buffer, deflated in a single call, then
 * wrapped in chunks behind the signature. The bitmap overload checks its buffer's size and hands
 * over to the pointer overload. Failure gives an empty vector, as do both overloads when zlib's
 * header is absent, so callers must check for it.
 */
#include "toolkit/render/PngEncoder.h"

#if __has_include(<zlib.h>)
#include <zlib.h>
#define TK_HAVE_ZLIB 1
#endif

#include <cstring>

namespace tk::render {

#ifdef TK_HAVE_ZLIB

namespace {

// Highest byte first, as PNG stores integers: 300 becomes 0, 0, 1, 44.
void put32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

// A chunk: length, type, data, and the CRC of type and data.
void chunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
    put32(out, uint32_t(size));
    // Taken after the length is written, because the CRC leaves the length out.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size)
        out.insert(out.end(), data, data + size);
    uLong crc = crc32(0, out.data() + start, uInt(out.size() - start));
    put32(out, uint32_t(crc));
}

}  // namespace

std::vector<uint8_t> encodePNG(const Bitmap& bitmap) {
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.rgba.size() < size_t(bitmap.width) * size_t(bitmap.height) * 4)
        return {};
    return encodePNG(bitmap.rgba.data(), bitmap.width, bitmap.height);
}

// Rows must be tightly packed: width * height * 4 bytes are read, which cannot be checked here.
std::vector<uint8_t> encodePNG(const uint8_t* px, int width, int height) {
    if (!px || width <= 0 || height <= 0)
        return {};
    const size_t w = size_t(width), h = size_t(height), stride = w * 4;
    // Every row as filter type 2 ("up"): each byte minus the one above it.
    // The buffers are kept: a screenshot is megabytes, and fresh pages cost.
    thread_local std::vector<uint8_t> filtered, packed;
    // One extra byte per row holds the filter type: 2 × 2 pixels take 18 bytes. Leftovers from an
    // earlier image are all overwritten below.
    filtered.resize((stride + 1) * h);
    for (size_t y = 0; y < h; ++y) {
        uint8_t* row = filtered.data() + y * (stride + 1);
        const uint8_t* cur = px + y * stride;
        // Nothing lies above the first row, so it is stored unfiltered.
        if (y == 0) {
            row[0] = 0;
            std::memcpy(row + 1, cur, stride);
            continue;
        }
        row[0] = 2;
        const uint8_t* above = cur - stride;
        // Differences wrap modulo 256: 3 below 5 gives 254, and the decoder's addition wraps back.
        for (size_t i = 0; i < stride; ++i)
            row[1 + i] = uint8_t(cur[i] - above[i]);
    }
    packed.resize(compressBound(uLong(filtered.size())));
    z_stream z{};
    // Z_RLE looks only for repeats of the preceding byte, which suits the runs the filter leaves.
    if (deflateInit2(&z, 1, Z_DEFLATED, 15, 8, Z_RLE) != Z_OK)
        return {};
    z.next_in = filtered.data();
    z.avail_in = uInt(filtered.size());
    z.next_out = packed.data();
    z.avail_out = uInt(packed.size());
    int result = deflate(&z, Z_FINISH);
    size_t packedSize = z.total_out;
    // Ends the stream before the result is checked, so the failure return frees zlib's state too.
    deflateEnd(&z);
    if (result != Z_STREAM_END)
        return {};

    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    // Signature, header data and three chunks' framing take 8 + 13 + 36 = 57 bytes, so 64 avoids
    // another allocation.
    out.reserve(packedSize + 64);
    uint8_t header[13];
    const uint32_t dims[2] = {uint32_t(w), uint32_t(h)};
    for (int k = 0; k < 2; ++k)
        for (int b = 0; b < 4; ++b)
            header[k * 4 + b] = uint8_t(dims[k] >> (24 - 8 * b));
    header[8] = 8;   // bits per channel
    header[9] = 6;   // RGBA
    header[10] = 0;  // deflate
    header[11] = 0;  // adaptive filtering
    header[12] = 0;  // not interlaced
    chunk(out, "IHDR", header, sizeof header);
    chunk(out, "IDAT", packed.data(), packedSize);
    chunk(out, "IEND", nullptr, 0);
    return out;
}

#else

std::vector<uint8_t> encodePNG(const Bitmap&) {
    return {};
}

std::vector<uint8_t> encodePNG(const uint8_t*, int, int) {
    return {};
}

#endif

}  // namespace tk::render
