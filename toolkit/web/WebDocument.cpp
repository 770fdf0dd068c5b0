#include "toolkit/web/WebDocument.h"

#include "toolkit/foundation/ResetForTesting.h"

// The toolkit's own engine is built where its layout library is.
#if __has_include(<litehtml/litehtml.h>)
#include "toolkit/web/LayoutEngineDocument.h"
#define TK_HAVE_LAYOUT_ENGINE 1
#endif

namespace tk {

namespace {

WebDocument::Engine& engine() {
    static WebDocument::Engine installed;
    [[maybe_unused]] static bool resets = addResetForTesting([] { installed = nullptr; });
    return installed;
}

}  // namespace

std::shared_ptr<WebDocument> WebDocument::make(std::string html, URL base, Callbacks callbacks) {
    if (engine())
        return engine()(std::move(html), std::move(base), std::move(callbacks));
#ifdef TK_HAVE_LAYOUT_ENGINE
    return std::make_shared<LayoutEngineDocument>(std::move(html), std::move(base),
                                                  std::move(callbacks));
#else
    return nullptr;
#endif
}

void WebDocument::setEngine(Engine installed) {
    engine() = std::move(installed);
}

}  // namespace tk
