#include "toolkit/render/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include "toolkit/foundation/Bundle.h"
#include "toolkit/foundation/Log.h"
#include "toolkit/foundation/Numeric.h"
#include "toolkit/foundation/ResetForTesting.h"

namespace tk::render {

namespace {

// Metrics are read from a face opened at this many pixels per point, so
// sizes between whole points still measure smoothly.
constexpr int kMetricsScale = 4;
constexpr size_t kCachedLines = 512;
// Lines are kept by count and by size: a few lines of huge glyphs must not hold
// hundreds of megabytes.
constexpr size_t kCachedBytes = 64 << 20;
constexpr size_t kMeasuredTexts = 4096;
constexpr size_t kOpenFaces = 48;

const char* const kSystemRegular[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
};
const char* const kSystemBold[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
};

// The error_code form returns false instead of throwing, for example on a folder that may not be
// read. A directory does not count as a font.
bool exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && std::filesystem::is_regular_file(path, ec);
}

// A font is named by a path, a path inside the resources, or a bare name
// of a font in resources/fonts ("Rubik-Bold").
std::string resolveFontPath(const std::string& path) {
    // The first match wins: the path as given, then the same path in the resources, then the bare
    // name with each type in turn, so "Rubik-Bold" is tried as fonts/Rubik-Bold.woff2 before .ttf.
    // An empty result tells font() to use the default.
    if (exists(path))
        return path;
    auto& bundle = Bundle::main();
    std::string inBundle = bundle.pathForResource(path, "");
    if (exists(inBundle))
        return inBundle;
    for (const char* type : {"woff2", "ttf", "otf", "woff"}) {
        std::string named = bundle.pathForResource("fonts/" + path, type);
        if (exists(named))
            return named;
    }
    return "";
}

// The system's face where it has one, else the app's own, found as any
// other named font is (the platforms ship fonts in different formats).
std::string defaultFontPath(bool bold) {
    for (const char* p : bold ? kSystemBold : kSystemRegular)
        if (exists(p))
            return p;
    return resolveFontPath(bold ? "Rubik-Bold" : "Rubik-Regular");
}

// Sizes in pixels, rounded; past a few thousand pixels text is a mistake.
int pixelSize(double pixels) {
    return clampedInt(std::round(pixels), 0, 4096);
}

// The first character of `utf8` the font has no glyph for, if any; controls
// and the invisible joiners and selectors that shape emoji are left aside.
std::optional<uint32_t> firstMissingLetter(TTF_Font* font, const std::string& utf8) {
    for (size_t i = 0; i < utf8.size();) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 4;
        uint32_t code = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (int k = 1; k < length && i + k < utf8.size(); ++k)
            code = code << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += length;
        const bool invisible = code < 0x20 || code == 0xAD || (code >= 0x200B && code <= 0x200F) ||
                               (code >= 0xFE00 && code <= 0xFE0F) || code == 0xFEFF;
        if (!invisible && !TTF_GlyphIsProvided32(font, code))
            return code;
    }
    return std::nullopt;
}

}  // namespace

// A face's vertical metrics, in its pixels.
struct FaceMetrics {
    int ascent = 0, descent = 0, lineSkip = 0;
};

struct TextRasterizer::Impl {
    // One opened face per file, pixel size, style and outline.
    using FaceKey = std::tuple<std::string, int, bool, int>;
    // Opened faces, the least recently used closed past kOpenFaces: every
    // size of a label that shrinks to fit opens one, and each keeps its
    // glyphs.
    struct OpenFace {
        TTF_Font* font = nullptr;
        uint64_t used = 0;
    };
    std::map<FaceKey, OpenFace> faces;
    uint64_t faceClock = 0;
    // Each font file's bytes, read once: a face opened on the file itself
    // seeks and reads it for every glyph it loads, and a label fitting its
    // size opens a face at each size it tries. Faces open on these, so
    // they are closed first (~Impl).
    std::map<std::string, std::vector<char>> fileBytes;
    const std::vector<char>* bytesOf(const std::string& file) {
        auto it = fileBytes.find(file);
        if (it == fileBytes.end()) {
            std::vector<char> bytes;
            if (std::FILE* f = std::fopen(file.c_str(), "rb")) {
                char chunk[1 << 16];
                for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
                    bytes.insert(bytes.end(), chunk, chunk + n);
                if (std::ferror(f))
                    bytes.clear();
                std::fclose(f);
            }
            it = fileBytes.emplace(file, std::move(bytes)).first;
        }
        return it->second.empty() ? nullptr : &it->second;
    }
    std::set<std::string> reported;
    // Fonts already said to lack a letter; each is said once.
    std::set<std::string> lackingLetters;

    // Where each named font was found ("" for nowhere), and the default
    // faces: fonts are measured many times a frame while a label finds the
    // size that fits, and looking on disk each time cost more than measuring.
    std::map<std::string, std::string> resolved;
    std::optional<std::string> defaults[2];
    // Widths in pixels measured, by face and text; the oldest half goes
    // when it is full.
    using WidthKey = std::tuple<std::string, int, bool, std::string>;
    std::map<WidthKey, std::pair<int, uint64_t>> widths;
    uint64_t widthClock = 0;

    using LineKey = std::tuple<std::string, int, bool, int, std::string>;
    std::list<std::pair<LineKey, BitmapRef>> lines;  // most recent first
    std::map<LineKey, decltype(lines)::iterator> lineIndex;
    size_t lineBytes = 0;
    bool ready = false;

    // Each face's metrics, kept past the face: a font is asked for at each
    // layout, and opening its face again for them cost as much as measuring.
    std::map<std::tuple<std::string, int, bool>, FaceMetrics> knownMetrics;
    const FaceMetrics* metrics(const std::string& file, int pixels, bool bold) {
        auto key = std::make_tuple(file, pixels, bold);
        if (auto it = knownMetrics.find(key); it != knownMetrics.end())
            return &it->second;
        TTF_Font* f = face(file, pixels, bold, 0);
        if (!f)
            return nullptr;
        return &knownMetrics
                    .emplace(std::move(key), FaceMetrics{TTF_FontAscent(f), TTF_FontDescent(f),
                                                         TTF_FontLineSkip(f)})
                    .first->second;
    }

    const std::string& resolvedPath(const std::string& path) {
        auto it = resolved.find(path);
        if (it == resolved.end())
            it = resolved.emplace(path, resolveFontPath(path)).first;
        return it->second;
    }
    const std::string& defaultPath(bool bold) {
        auto& known = defaults[bold ? 1 : 0];
        if (!known)
            known = defaultFontPath(bold);
        return *known;
    }

    Impl() {
        if (TTF_WasInit() || TTF_Init() == 0)
            ready = true;
        else
            log(std::string("Text: cannot start the font engine: ") + TTF_GetError());
    }
    ~Impl() {
        for (auto& [key, face] : faces)
            if (face.font)
                TTF_CloseFont(face.font);
    }

    TTF_Font* face(const std::string& file, int pixels, bool bold, int outline) {
        if (!ready || file.empty())
            return nullptr;
        pixels = std::clamp(pixels, 1, 2048);
        FaceKey key{file, pixels, bold, outline};
        auto it = faces.find(key);
        if (it != faces.end()) {
            it->second.used = ++faceClock;
            return it->second.font;
        }
        if (faces.size() >= kOpenFaces) {
            auto oldest = std::min_element(
                faces.begin(), faces.end(),
                [](const auto& a, const auto& b) { return a.second.used < b.second.used; });
            if (oldest->second.font)
                TTF_CloseFont(oldest->second.font);
            faces.erase(oldest);
        }
        // Failures are reported by font(), which falls back on them.
        // A file that cannot be read whole is opened as it is, to fail as it would.
        const std::vector<char>* bytes = bytesOf(file);
        TTF_Font* f =
            bytes ? TTF_OpenFontRW(SDL_RWFromConstMem(bytes->data(), int(bytes->size())), 1, pixels)
                  : TTF_OpenFont(file.c_str(), pixels);
        if (f) {
            TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
            if (bold)
                TTF_SetFontStyle(f, TTF_STYLE_BOLD);
            if (outline > 0)
                TTF_SetFontOutline(f, outline);
        }
        faces[key] = {f, ++faceClock};
        return f;
    }
};

namespace {

class Face final : public FontFace {
  public:
    Face(std::string file, bool synthesizeBold, double size, const FaceMetrics* metrics)
        : file_(std::move(file)), bold_(synthesizeBold), size_(size) {
        if (metrics) {
            ascent_ = metrics->ascent / double(kMetricsScale);
            descent_ = -metrics->descent / double(kMetricsScale);
            lineHeight_ = metrics->lineSkip / double(kMetricsScale);
        } else {
            ascent_ = size * 0.8, descent_ = size * 0.2, lineHeight_ = size * 1.2;
        }
    }
    double pointSize() const override { return size_; }
    double ascent() const override { return ascent_; }
    double descent() const override { return descent_; }
    double lineHeight() const override { return lineHeight_; }

    const std::string& file() const { return file_; }
    bool synthesizeBold() const { return bold_; }

  private:
    std::string file_;
    bool bold_;
    double size_;
    double ascent_ = 0, descent_ = 0, lineHeight_ = 0;
};

}  // namespace

TextRasterizer& TextRasterizer::shared() {
    static TextRasterizer instance;
    [[maybe_unused]] static bool resets = addResetForTesting([] { instance = TextRasterizer(); });
    return instance;
}

TextRasterizer::Impl& TextRasterizer::impl() {
    if (!impl_)
        impl_ = std::make_shared<Impl>();
    return *impl_;
}

std::shared_ptr<FontFace> TextRasterizer::font(const std::string& path, double pointSize,
                                               bool bold) {
    if (!(pointSize > 0) || !std::isfinite(pointSize))
        pointSize = 12;
    auto& im = impl();
    const int pixels = pixelSize(pointSize * kMetricsScale);
    std::string file;
    bool synthesize = false;
    const FaceMetrics* metrics = nullptr;
    // A named font that is missing or cannot be opened (a damaged file)
    // falls back to the default font, so text still shows; said once a file.
    if (!path.empty()) {
        file = im.resolvedPath(path);
        synthesize = bold;
        if (file.empty()) {
            if (im.reported.insert(path).second)
                log("The font " + path + " is missing; using the default font instead");
        } else if (!(metrics = im.metrics(file, pixels, synthesize))) {
            if (im.ready && im.reported.insert(file).second)
                log("The font file " + file + " cannot be opened (" + TTF_GetError() +
                    "); using the default font instead");
            file.clear();
        }
    }
    if (file.empty()) {
        file = im.defaultPath(bold);
        synthesize = false;
        metrics = im.metrics(file, pixels, false);
        if (!metrics && im.ready && im.reported.insert(file).second)
            log("The default font " + file + " cannot be opened (" + TTF_GetError() +
                "); text will not show");
    }
    return std::make_shared<Face>(file, synthesize, pointSize, metrics);
}

Size TextRasterizer::measure(const FontFace& font, const std::string& utf8) {
    const auto* face = dynamic_cast<const Face*>(&font);
    if (!face)
        return {};
    Size size{0, face->lineHeight()};
    if (utf8.empty())
        return size;
    auto& im = impl();
    const int pixels = pixelSize(face->pointSize() * kMetricsScale);
    Impl::WidthKey key{face->file(), pixels, face->synthesizeBold(), utf8};
    // A width kept was measured, and its letters looked for, before.
    if (auto known = im.widths.find(key); known != im.widths.end()) {
        known->second.second = ++im.widthClock;
        size.width = known->second.first / double(kMetricsScale);
        return size;
    }
    auto* f = im.face(face->file(), pixels, face->synthesizeBold(), 0);
    if (!f)
        return size;
    // Once a font: a text in a language it lacks letters for shows gaps.
    if (!im.lackingLetters.count(face->file())) {
        if (auto missing = firstMissingLetter(f, utf8)) {
            im.lackingLetters.insert(face->file());
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", unsigned(*missing));
            log("The font " + face->file() + " has no letter " + code + " (in \"" + utf8 +
                "\"); such letters will not show");
        }
    }
    int w = 0, h = 0;
    if (TTF_SizeUTF8(f, utf8.c_str(), &w, &h) != 0)
        w = 0;
    if (im.widths.size() >= kMeasuredTexts) {
        std::vector<uint64_t> ages;
        ages.reserve(im.widths.size());
        for (const auto& [k, entry] : im.widths)
            ages.push_back(entry.second);
        std::nth_element(ages.begin(), ages.begin() + ages.size() / 2, ages.end());
        const uint64_t middle = ages[ages.size() / 2];
        std::erase_if(im.widths, [middle](const auto& e) { return e.second.second < middle; });
    }
    im.widths.emplace(std::move(key), std::pair<int, uint64_t>{w, ++im.widthClock});
    size.width = w / double(kMetricsScale);
    return size;
}

BitmapRef TextRasterizer::rasterize(const FontFace& font, const std::string& utf8, double scale,
                                    double outlineWidth) {
    const auto* face = dynamic_cast<const Face*>(&font);
    if (!face || !(scale > 0))
        return Bitmap::make(0, 0);
    auto& im = impl();
    int pixels = pixelSize(face->pointSize() * scale);
    int outline = outlineWidth > 0 ? std::max(1, pixelSize(outlineWidth * scale)) : 0;
    Impl::LineKey key{face->file(), pixels, face->synthesizeBold(), outline, utf8};
    if (auto it = im.lineIndex.find(key); it != im.lineIndex.end()) {
        im.lines.splice(im.lines.begin(), im.lines, it->second);
        return it->second->second;
    }
    std::shared_ptr<Bitmap> bitmap;
    TTF_Font* f = im.face(face->file(), pixels, face->synthesizeBold(), outline);
    SDL_Surface* rendered =
        f && !utf8.empty() ? TTF_RenderUTF8_Blended(f, utf8.c_str(), SDL_Color{255, 255, 255, 255})
                           : nullptr;
    SDL_Surface* rgba =
        rendered ? SDL_ConvertSurfaceFormat(rendered, SDL_PIXELFORMAT_RGBA32, 0) : nullptr;
    if (rgba) {
        bitmap = Bitmap::make(rgba->w, rgba->h);
        SDL_LockSurface(rgba);
        for (int y = 0; y < rgba->h; ++y)
            std::memcpy(bitmap->rgba.data() + size_t(y) * rgba->w * 4,
                        static_cast<const uint8_t*>(rgba->pixels) + size_t(y) * rgba->pitch,
                        size_t(rgba->w) * 4);
        SDL_UnlockSurface(rgba);
    } else {
        // Nothing to draw, but the line keeps its height.
        int h = f ? TTF_FontHeight(f) : pixelSize(face->lineHeight() * scale);
        bitmap = Bitmap::make(0, h);
    }
    if (rgba)
        SDL_FreeSurface(rgba);
    if (rendered)
        SDL_FreeSurface(rendered);
    im.lines.emplace_front(key, bitmap);
    im.lineIndex[key] = im.lines.begin();
    im.lineBytes += bitmap->rgba.size();
    while (im.lines.size() > 1 && (im.lines.size() > kCachedLines || im.lineBytes > kCachedBytes)) {
        im.lineBytes -= im.lines.back().second->rgba.size();
        im.lineIndex.erase(im.lines.back().first);
        im.lines.pop_back();
    }
    return bitmap;
}

}  // namespace tk::render
