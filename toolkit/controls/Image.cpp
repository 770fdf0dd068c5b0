/*
 * Finds images by name and draws them, either from a resource file or as a toolkit symbol. Both
 * factories settle the size in points up front; a named image keeps its path, not its pixels. When
 * drawn, a file image gets its pixels from bitmapForSize at the context's scale, while a symbol
 * goes straight to symbols::draw. isTemplate decides whether the caller's tint can apply, and file
 * images then pass through templateOf.
 */
#include "toolkit/controls/Image.h"

#include <cmath>
#include <map>

#include "toolkit/controls/SymbolImages.h"
#include "toolkit/foundation/BoundedFile.h"
#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/render/ImageDecoder.h"

namespace tk {

namespace {

// The drawing's own size in points (a pixel at 96 an inch is a point); 0 × 0
// when it declares none or cannot be read.
Size svgSize(const std::string& path) {
    std::string text, problem;
    if (readBoundedFile(path, text, problem) != FileReadResult::Read)
        return {};
    return render::ImageDecoder::svgDeclaredSize(text).value_or(Size{});
}

double pointsPerPixel(const std::string& path) {
    // A 90-pixel-wide file marked @3x is 30 points wide; without a marker a pixel is a point.
    if (path.find("@3x.") != std::string::npos)
        return 1.0 / 3;
    if (path.find("@2x.") != std::string::npos)
        return 0.5;
    return 1;
}

// The image as white with its own alpha, for drawing in a tint.
render::BitmapRef templateOf(const render::BitmapRef& source) {
    // Keyed by bitmap id. The weak reference tells whether the source still lives, so an id whose
    // source is gone gets a fresh template.
    static std::map<uint64_t, std::pair<std::weak_ptr<const render::Bitmap>, render::BitmapRef>>
        cache;
    auto it = cache.find(source->id);
    if (it != cache.end() && !it->second.first.expired())
        return it->second.second;
    auto out = render::Bitmap::make(source->width, source->height);
    for (size_t i = 0; i + 3 < source->rgba.size(); i += 4) {
        out->rgba[i] = out->rgba[i + 1] = out->rgba[i + 2] = 255;
        out->rgba[i + 3] = source->rgba[i + 3];
    }
    // Swept only on a miss: the cache owns its templates, so those of dead sources stay in memory
    // until the next new one is made.
    std::erase_if(cache, [](const auto& entry) { return entry.second.first.expired(); });
    cache[source->id] = {source, out};
    return out;
}

double symbolLineWidth(SymbolWeight weight, double pointSize) {
    // Indexed by SymbolWeight, so the order and count must match the enum: Regular is 0.09, or 1.8
    // points at size 20.
    static const double fractions[] = {0.035, 0.05, 0.07, 0.09, 0.105, 0.12, 0.14, 0.16, 0.18};
    return fractions[static_cast<int>(weight)] * pointSize;
}

double symbolScaleFactor(SymbolScale scale) {
    switch (scale) {
        case SymbolScale::Small:
            return 0.8;
        case SymbolScale::Large:
            return 1.25;
        default:
            return 1;
    }
}

}  // namespace

std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty())
        return nullptr;
    std::shared_ptr<Image> image(new Image());
    image->name_ = name;
    const Bundle& bundle = Bundle::main();
    std::string path = bundle.pathForResource(name, "svg");
    if (!path.empty()) {
        image->svg_ = true;
        image->path_ = path;
        image->size_ = svgSize(path);
        // With no usable declared size the decoded width and height serve as points; a file that
        // does not decode gives none, without trying PNG.
        if (image->size_.width <= 0 || image->size_.height <= 0) {
            auto bitmap = render::ImageDecoder::shared().decode(path);
            if (!bitmap)
                return nullptr;
            image->size_ = {double(bitmap->width), double(bitmap->height)};
        }
        return image;
    }
    for (const char* type : {"png", "jpg"}) {
        path = bundle.pathForResource(name, type);
        if (path.empty())
            continue;
        // The first type found decides: a PNG that does not decode ends the search, and no JPEG is
        // tried.
        auto bitmap = render::ImageDecoder::shared().decode(path);
        if (!bitmap)
            return nullptr;
        image->path_ = path;
        double k = pointsPerPixel(path);
        image->size_ = {bitmap->width * k, bitmap->height * k};
        return image;
    }
    logOnce("image:" + name, "The image " + name + " is missing");
    return nullptr;
}

std::shared_ptr<Image> Image::systemImageNamed(const std::string& name, double pointSize,
                                               SymbolWeight weight, SymbolScale scale) {
    if (!symbols::exists(name) || !(pointSize > 0))
        return nullptr;
    std::shared_ptr<Image> image(new Image());
    image->name_ = name;
    image->symbol_ = true;
    // The scale is folded in here, so it changes both size and line width: 20 points at Large
    // become 25.
    image->pointSize_ = pointSize * symbolScaleFactor(scale);
    image->weight_ = weight;
    double h = image->pointSize_;
    image->size_ = {std::round(h * symbols::aspectRatio(name) * 10) / 10, h};
    return image;
}

bool Image::isTemplate() const {
    if (mode_ == ImageRenderingMode::AlwaysTemplate)
        return true;
    if (mode_ == ImageRenderingMode::AlwaysOriginal)
        return tint_.has_value();
    return symbol_ || tint_.has_value();
}

std::shared_ptr<Image> Image::withRenderingMode(ImageRenderingMode mode) const {
    std::shared_ptr<Image> copy(new Image(*this));
    copy->mode_ = mode;
    return copy;
}

std::shared_ptr<Image> Image::withTintColor(const Color& color) const {
    std::shared_ptr<Image> copy(new Image(*this));
    copy->tint_ = color;
    return copy;
}

render::BitmapRef Image::bitmapForSize(Size points, double scale) const {
    if (symbol_ || path_.empty())
        return nullptr;
    // Raster files decode at their own size; `points` and `scale` matter only to SVGs.
    if (!svg_)
        return render::ImageDecoder::shared().decode(path_);
    int w = std::max(1, static_cast<int>(std::lround(points.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(points.height * scale)));
    return render::ImageDecoder::shared().decode(path_, w, h);
}

void Image::drawInRect(GraphicsContext& context, const Rect& rect, const Color& tint) const {
    if (rect.isEmpty())
        return;
    const bool templated = isTemplate();
    // Black is seen only by symbols set to AlwaysOriginal without a tint; other untemplated images
    // draw without this colour.
    const Color color = tint_.value_or(templated ? tint : Color::black());
    if (symbol_) {
        // Keeps line thickness in proportion: a 20-point symbol drawn 40 high doubles its lines.
        double k = rect.height() / std::max(size_.height, 1e-6);
        symbols::draw(name_, context, rect, color, symbolLineWidth(weight_, pointSize_) * k);
        return;
    }
    auto bitmap = bitmapForSize(rect.size, context.scale());
    if (!bitmap)
        return;
    if (templated)
        context.drawBitmap(templateOf(bitmap), rect, color);
    else
        context.drawBitmap(bitmap, rect);
}

}  // namespace tk
