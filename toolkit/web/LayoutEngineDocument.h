#pragma once

#include <litehtml/litehtml.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/foundation/Geometry.h"
#include "toolkit/foundation/URL.h"
#include "toolkit/render/Bitmap.h"
#include "toolkit/ui/GraphicsContext.h"
#include "toolkit/web/WebDocument.h"

namespace tk {

namespace render {
class FontFace;
}

// The toolkit's own engine for web pages: the layout engine's document, the container that gives it
// our fonts, text measures, images and drawing, and the style sheets and images the page fetches
// for itself (through URLSession, tied to this object). Whatever the HTML, it parses, lays out and
// draws what it can.
class LayoutEngineDocument : public WebDocument,
                             public litehtml::document_container,
                             public std::enable_shared_from_this<LayoutEngineDocument> {
  public:
    // What one drawing of a page may hold in text and image pixels: about seven phone
    // screens at three pixels a point. A page that would draw more (text piled on
    // text) shows what came first.
    static constexpr size_t kDrawingBudget = 64 << 20;

    // Limits the page (see limitPage); it is parsed at the first layout after the style
    // sheets it links have come, or at the first layout when loads are never started.
    // Fetches start only with startLoads().
    LayoutEngineDocument(std::string html, URL base, Callbacks callbacks);
    ~LayoutEngineDocument() override;
    LayoutEngineDocument(const LayoutEngineDocument&) = delete;
    LayoutEngineDocument& operator=(const LayoutEngineDocument&) = delete;

    // --- WebDocument ---
    void startLoads() override;
    Size layout(Size viewport) override;
    void draw(GraphicsContext& context, const Rect& region) override;
    bool tap(Point p) override;
    std::optional<Point> positionOfFragment(const std::string& fragment) const override;
    bool isComplete() const override { return pending_ == 0; }
    const std::string& title() const override { return title_; }
    const URL& baseURL() const override { return base_; }
    bool disablesScrolling() const override;

    // --- the layout engine's container ---
    litehtml::uint_ptr create_font(const char* faceName, int size, int weight,
                                   litehtml::font_style italic, unsigned int decoration,
                                   litehtml::font_metrics* fm) override;
    void delete_font(litehtml::uint_ptr font) override;
    int text_width(const char* text, litehtml::uint_ptr font) override;
    void draw_text(litehtml::uint_ptr hdc, const char* text, litehtml::uint_ptr font,
                   litehtml::web_color color, const litehtml::position& pos) override;
    int pt_to_px(int pt) const override;
    int get_default_font_size() const override { return 16; }
    const char* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& marker) override;
    void load_image(const char* src, const char* baseurl, bool redraw_on_ready) override;
    void get_image_size(const char* src, const char* baseurl, litehtml::size& sz) override;
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override;
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& borders,
                      const litehtml::position& draw_pos, bool root) override;
    void set_caption(const char* caption) override;
    void set_base_url(const char* base_url) override;
    void link(const std::shared_ptr<litehtml::document>& doc,
              const litehtml::element::ptr& el) override;
    void on_anchor_click(const char* url, const litehtml::element::ptr& el) override;
    void set_cursor(const char* cursor) override;
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override;
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override;
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses& radius,
                  bool valid_x, bool valid_y) override;
    void del_clip() override;
    void get_client_rect(litehtml::position& client) const override;
    std::shared_ptr<litehtml::element> create_element(
        const char* tag_name, const litehtml::string_map& attributes,
        const std::shared_ptr<litehtml::document>& doc) override;
    void get_media_features(litehtml::media_features& media) const override;
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override;

  private:
    struct FontEntry {
        std::shared_ptr<render::FontFace> face;
        unsigned decoration = 0;
        double xHeight = 0;
    };
    struct ImageEntry {
        bool loaded = false;
        bool svg = false;
        std::string svgData;
        render::BitmapRef bitmap;  // raster images, and SVG at their own size
        Size size;                 // in CSS pixels
        // SVG drawn at the screen's scale, by pixel size.
        std::map<std::pair<int, int>, render::BitmapRef> rasterized;
    };
    enum class Resource { StyleSheet, Image };

    void parse();
    std::optional<URL> resolve(const char* reference, const char* base) const;
    void fetch(const URL& url, Resource kind);
    void fetchStyleSheet(const std::string& key);
    void fetchImports(const std::string& css, const std::string& sheet);
    bool styleSheetsPending() const;
    void received(const std::string& key, Resource kind, const std::string& data,
                  const std::string& mimeType);
    render::BitmapRef bitmapFor(ImageEntry& image, Size drawSize, double scale);
    // The current clip, in content coordinates; an empty optional when none.
    std::optional<Rect> clip() const;
    // What may be drawn now: the region being drawn, within the current clip.
    Rect drawable() const;
    // Draws part of a bitmap within the drawing budget; false once it is spent.
    bool drawBitmap(GraphicsContext& gc, const render::BitmapRef& bitmap, const Rect& rect,
                    const Color& tint, const Rect& limit);
    GraphicsContext& context(litehtml::uint_ptr hdc) const {
        return *reinterpret_cast<GraphicsContext*>(hdc);
    }

    std::string html_;
    URL documentURL_;
    URL base_;
    Callbacks callbacks_;
    std::shared_ptr<litehtml::document> document_;
    std::string title_;
    Size viewport_;
    double laidOutWidth_ = -1;
    bool needsParse_ = false;
    bool loadsStarted_ = false;
    int pending_ = 0;
    std::vector<FontEntry> fonts_;
    std::map<std::tuple<std::string, int, bool, unsigned>, litehtml::uint_ptr> fontIndex_;
    // By absolute address; a style sheet's text is empty until it has come.
    std::map<std::string, std::optional<std::string>> styleSheets_;
    std::map<std::string, ImageEntry> images_;
    std::vector<URL> toFetch_;
    std::vector<Rect> clips_;
    Rect region_;
    // Bytes of text and images the current drawing holds.
    size_t drawnBytes_ = 0;
    size_t styleBytes_ = 0;
    struct Measured {
        litehtml::uint_ptr font = 0;
        std::string text;
        int width = 0;
    };
    Measured lastMeasured_;
};

}  // namespace tk
