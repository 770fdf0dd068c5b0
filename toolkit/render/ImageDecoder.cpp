#include "toolkit/render/ImageDecoder.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#if defined(__SANITIZE_ADDRESS__)
#define ZIMBLE_LEAK_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIMBLE_LEAK_CHECKED 1
#endif
#endif
#if defined(ZIMBLE_LEAK_CHECKED)
#include <sanitizer/lsan_interface.h>
#endif

#include "toolkit/foundation/BoundedFile.h"
#include "toolkit/foundation/FloatChars.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/ResetForTesting.h"

namespace tk::render {

namespace {

bool isSVG(const std::string& path) {
    if (path.size() < 4)
        return false;
    std::string ext = path.substr(path.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return ext == ".svg";
}

SDL_Surface* loadSizedSVG(SDL_RWops* rw, int pixelWidth, int pixelHeight) {
#if defined(ZIMBLE_LEAK_CHECKED)
    // SDL_image keeps the parsed drawing (16 bytes) of an SVG that parses
    // but has no size, and gives no way to free it. Leak reports cannot
    // tell that allocation apart from ours: SDL_image keeps no frame
    // pointers, so its frames are missing from the stacks the leak checker
    // records, and a suppression could only name SDL itself, which would
    // hide every surface, font or song forgotten through SDL. So this one
    // call, on this thread only, is left out of leak checking instead. The
    // file it reads stays checked; the surface it returns is not, which is
    // why both callers free it as soon as it is converted.
    __lsan::ScopedDisabler libraryKeepsADamagedDrawing;
#endif
    return IMG_LoadSizedSVG_RW(rw, pixelWidth, pixelHeight);
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The leading number of `text` (after blanks), moving `text` past it; 0 and
// `text` untouched when there is none. Nothing when it is not finite.
std::optional<double> leadingNumber(std::string_view& text) {
    size_t i = 0;
    while (i < text.size() && isSpace(text[i]))
        ++i;
    if (i < text.size() && text[i] == '+')
        ++i;
    double n = 0;
    auto [end, ec] = floatFromChars(text.data() + i, text.data() + text.size(), n);
    if (ec == std::errc::invalid_argument)
        return 0.0;
    if (ec != std::errc() || !std::isfinite(n))
        return std::nullopt;
    text.remove_prefix(size_t(end - text.data()));
    return n;
}

// A width or height: its number in pixels by its unit; 0 for a length of no
// size of its own (a percentage, a length relative to the font). Nothing
// when it is negative or not finite.
std::optional<double> svgLength(std::string_view text) {
    auto n = leadingNumber(text);
    if (!n || *n < 0)
        return std::nullopt;
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    static const std::pair<std::string_view, double> units[] = {
        {"pt", 96.0 / 72}, {"pc", 16}, {"mm", 96 / 25.4}, {"cm", 96 / 2.54},
        {"in", 96},        {"%", 0},   {"em", 0},         {"ex", 0}};
    for (auto [unit, factor] : units)
        if (text == unit)
            return *n * factor;
    return *n;
}

// Calls `attribute` with each name and value of each <svg> element, reading
// the markup the way the SVG reader does: a tag ends at the first '>', a
// value is whatever lies between the next pair of the same quotes.
template <typename F>
void forEachSVGAttribute(std::string_view svg, F attribute) {
    for (size_t at = svg.find("<svg"); at != std::string_view::npos; at = svg.find("<svg", at)) {
        at += 4;
        size_t close = std::min(svg.find('>', at), svg.size());
        std::string_view tag = svg.substr(at, close - at);
        at = close;
        if (!tag.empty() && !isSpace(tag[0]) && tag[0] != '/')
            continue;  // another element (<svgfoo>)
        for (size_t i = 0; i < tag.size();) {
            while (i < tag.size() && isSpace(tag[i]))
                ++i;
            size_t nameStart = i;
            while (i < tag.size() && !isSpace(tag[i]) && tag[i] != '=')
                ++i;
            std::string_view name = tag.substr(nameStart, i - nameStart);
            while (i < tag.size() && tag[i] != '"' && tag[i] != '\'')
                ++i;
            if (i >= tag.size())
                break;
            char quote = tag[i++];
            size_t valueEnd = std::min(tag.find(quote, i), tag.size());
            attribute(name, tag.substr(i, valueEnd - i));
            i = valueEnd + 1;
        }
    }
}

}  // namespace

std::optional<Size> ImageDecoder::svgDeclaredSize(std::string_view svg) {
    double width = 0, height = 0;
    double box[4] = {0, 0, 0, 0};
    bool trusted = true;
    forEachSVGAttribute(svg, [&](std::string_view name, std::string_view value) {
        if (name == "width" || name == "height") {
            auto length = svgLength(value);
            trusted = trusted && length;
            (name == "width" ? width : height) = length.value_or(0);
        } else if (name == "viewBox") {
            // Its numbers are taken one by one, as far as they go.
            for (double& side : box) {
                while (!value.empty() && (isSpace(value[0]) || value[0] == ',' || value[0] == '%'))
                    value.remove_prefix(1);
                if (value.empty())
                    break;
                std::string_view rest = value;
                auto n = leadingNumber(rest);
                trusted = trusted && n;
                side = n.value_or(0);
                if (rest.size() == value.size())
                    break;
                value = rest;
            }
        }
    });
    // The view box's origin may be anywhere; its width and height are sizes.
    if (!trusted || box[2] < 0 || box[3] < 0)
        return std::nullopt;
    return Size{width > 0 ? width : box[2], height > 0 ? height : box[3]};
}

namespace {

// The pixel box an SVG is rasterised in: the size asked for, or what the
// drawing declares scaled to the side asked for, made to fit the pixel limit
// (a drawing asked for at its own size must fit as it is). Both sides are
// given to the reader, so it can never make a larger surface. Nothing, with
// the reason, when there is no such box.
std::optional<std::pair<int, int>> svgRasterBox(std::string_view svg, int pixelWidth,
                                                int pixelHeight, std::string& problem) {
    auto declared = ImageDecoder::svgDeclaredSize(svg);
    if (!declared) {
        problem = "it declares a negative or endless size";
        return std::nullopt;
    }
    bool ownSize = pixelWidth <= 0 && pixelHeight <= 0;
    double w = pixelWidth, h = pixelHeight;
    if (pixelWidth <= 0 || pixelHeight <= 0) {
        if (!(declared->width > 0 && declared->height > 0)) {
            problem = "it declares no size of its own";
            return std::nullopt;
        }
        double aspect = declared->width / declared->height;
        if (pixelWidth > 0)
            h = std::ceil(w / aspect);
        else if (pixelHeight > 0)
            w = std::ceil(h * aspect);
        else
            w = std::ceil(declared->width), h = std::ceil(declared->height);
    }
    const double limit = double(ImageDecoder::kMaximumPixels);
    if (w * h > limit && !ownSize) {
        double k = std::sqrt(limit / (w * h));
        w = std::floor(w * k), h = std::floor(h * k);
    }
    w = std::max(w, 1.0), h = std::max(h, 1.0);
    if (w * h > limit) {
        problem =
            "it would take more than " + std::to_string(ImageDecoder::kMaximumPixels) + " pixels";
        return std::nullopt;
    }
    return std::pair{int(w), int(h)};
}

SDL_Surface* rasterizeSVG(const std::string& bytes, int pixelWidth, int pixelHeight,
                          std::string& problem) {
    auto box = svgRasterBox(bytes, pixelWidth, pixelHeight, problem);
    if (!box)
        return nullptr;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!rw)
        return nullptr;
    SDL_Surface* surface = loadSizedSVG(rw, box->first, box->second);
    SDL_RWclose(rw);
    return surface;
}

std::shared_ptr<Bitmap> toBitmap(SDL_Surface* surface) {
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_RGBA32, 0);
    if (!rgba)
        return nullptr;
    auto bitmap = Bitmap::make(rgba->w, rgba->h);
    SDL_LockSurface(rgba);
    for (int y = 0; y < rgba->h; ++y)
        std::memcpy(bitmap->rgba.data() + size_t(y) * rgba->w * 4,
                    static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                    size_t(rgba->w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return bitmap;
}

}  // namespace

ImageDecoder& ImageDecoder::shared() {
    static ImageDecoder instance;
    [[maybe_unused]] static bool resets = addResetForTesting([] { instance = ImageDecoder(); });
    return instance;
}

BitmapRef ImageDecoder::decode(const std::string& path, int pixelWidth, int pixelHeight) {
    bool svg = isSVG(path);
    if (!svg)
        pixelWidth = pixelHeight = 0;
    pixelWidth = std::max(pixelWidth, 0);
    pixelHeight = std::max(pixelHeight, 0);
    auto key = std::make_tuple(path, pixelWidth, pixelHeight);
    if (auto it = cache_.find(key); it != cache_.end())
        return it->second;

    SDL_Surface* surface = nullptr;
    std::string problem;
    if (!path.empty() && !failed_.count(path)) {
        if (svg) {
            std::string bytes;
            if (readBoundedFile(path, bytes, problem) == FileReadResult::Read)
                surface = rasterizeSVG(bytes, pixelWidth, pixelHeight, problem);
        } else {
            surface = IMG_Load(path.c_str());
        }
    }
    std::shared_ptr<Bitmap> bitmap;
    if (surface) {
        bitmap = toBitmap(surface);
        SDL_FreeSurface(surface);
    }
    if (!bitmap && failed_.insert(path).second)
        log("The image file " + (path.empty() ? std::string("(no path)") : path) +
            " cannot be read (" + (problem.empty() ? std::string(IMG_GetError()) : problem) + ")");
    // Failures are cached too, so a missing image costs nothing per frame.
    cache_[key] = bitmap;
    return bitmap;
}

BitmapRef ImageDecoder::decodeData(const std::string& bytes, bool svg, int pixelWidth,
                                   int pixelHeight) {
    if (bytes.empty())
        return nullptr;
    SDL_Surface* surface = nullptr;
    if (svg) {
        std::string problem;
        surface = rasterizeSVG(bytes, pixelWidth, pixelHeight, problem);
    } else if (SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()))) {
        surface = IMG_Load_RW(rw, 0);
        SDL_RWclose(rw);
    }
    if (!surface)
        return nullptr;
    auto bitmap = toBitmap(surface);
    SDL_FreeSurface(surface);
    return bitmap;
}

}  // namespace tk::render
