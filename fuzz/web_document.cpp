// The web document with its HTML and CSS: the input is a page, and whatever follows
// its first NUL byte is a style sheet the page carries. Each input is limited, laid
// out at a phone's width and at a narrow one, drawn around its first screen and
// further down, and tapped.
#include <cstdint>
#include <memory>
#include <string>

#include "toolkit/foundation/Log.h"
#include "toolkit/ui/GraphicsContext.h"
#include "toolkit/web/LayoutEngineDocument.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool quiet = [] {
        tk::setLogToStandardError(false);
        return true;
    }();
    (void)quiet;
    std::string input(reinterpret_cast<const char*>(data), size);
    std::string html = input.substr(0, input.find('\0'));
    if (html.size() < input.size())
        html = "<style>" + input.substr(html.size() + 1) + "</style>" + html;
    auto document = std::make_shared<tk::LayoutEngineDocument>(
        html, *tk::URL::make("http://127.0.0.1:9/page.html"), tk::WebDocument::Callbacks{});
    for (double width : {390.0, 61.0}) {
        tk::Size size = document->layout({width, 844});
        for (double top : {0.0, size.height / 2}) {
            tk::DisplayList list;
            tk::GraphicsContext context(list, tk::Rect(0, 0, size.width, size.height), 3);
            document->draw(context, tk::Rect(0, top, width, 844));
            size_t bytes = 0;
            for (const auto& command : list.commands())
                if (auto* drawn = std::get_if<tk::DisplayList::DrawBitmap>(&command))
                    bytes += drawn->bitmap->rgba.size();
            // One drawing keeps to its budget, give or take the piece that crossed it.
            if (bytes > 2 * tk::LayoutEngineDocument::kDrawingBudget)
                __builtin_trap();
        }
    }
    document->tap({20, 20});
    return 0;
}
